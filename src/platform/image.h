#pragma once
// A drawable picture: its pixels (RGBA8, mask already applied), a handle point that
// drawing positions refer to, and its flags. The GL backend uploads the pixels to a
// texture on first draw and keeps the texture in `backendData`; everything above the
// backend works without a GPU.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/pixmap.h"

enum TImageFlag : int {
  FILTEREDIMAGE = 1,  // drawn with bilinear filtering
  MASKEDIMAGE = 2,    // pixels of the mask colour (black) become transparent
  DYNAMICIMAGE = 4,   // pixels may be replaced after creation (GrabImage)
};
// -1 asks for the defaults: masked and filtered.
constexpr int DEFAULT_IMAGE_FLAGS = -1;
int ResolveImageFlags(int flags);

// A number never handed out before in this run (safe from any thread).
uint64_t NewImageVersion();

struct TImage {
  std::shared_ptr<TPixmap> pixmap;  // always RGBA8
  int width = 0;
  int height = 0;
  float handleX = 0.0f;
  float handleY = 0.0f;
  int flags = FILTEREDIMAGE | MASKEDIMAGE;
  // Names the pixels: a new image and every change of its pixels take a number that no
  // image has had before in this run. The backend uploads again when it changes, and a
  // frame that draws the same images at the same versions draws the same pixels, even
  // when an image has been replaced by another at the same address.
  uint64_t version = NewImageVersion();
  // The pixels changed in place from version `changedFrom` only inside `changed`, so a
  // backend holding that version uploads only those; 0 when they changed whole.
  struct TRect {
    int x, y, width, height;
  };
  uint64_t changedFrom = 0;
  std::vector<TRect> changed;
  // Owned by the drawing backend (for GL: the texture, deleted with the image).
  mutable std::shared_ptr<void> backendData;
  mutable uint64_t backendVersion = UINT64_MAX;
};

// An image of width x height, transparent black, with the given flags plus dynamic.
std::shared_ptr<TImage> CreateImage(int width, int height, int frames = 1,
                                    int flags = DEFAULT_IMAGE_FLAGS);
// A drawable image of the pixmap's size. With the masked flag, a pixmap without an
// alpha channel gets alpha 0 on its pure black pixels; a pixmap with one keeps it.
// Returns none for an empty pixmap.
std::shared_ptr<TImage> LoadImage(const std::shared_ptr<TPixmap>& pixmap,
                                  int flags = DEFAULT_IMAGE_FLAGS);
// The same image as LoadImage makes, except that an RGBA8 pixmap is drawn as it is
// rather than copied: the image and its maker share it. For a maker that rewrites the
// pixmap whole and then makes a new image of it, whose new version tells the backend;
// an older image of the pixmap must not be drawn after that.
std::shared_ptr<TImage> LoadImageSharingPixmap(const std::shared_ptr<TPixmap>& pixmap,
                                               int flags = DEFAULT_IMAGE_FLAGS);
// Replaces the image's pixels by `pixels` (same size), applying the image's mask as
// LoadImage does, and marks it for upload.
void SetImagePixels(TImage& image, const TPixmap& pixels);
// Tells that the image's pixels changed in place inside `rects` only: the image takes a new
// version, and a backend holding an earlier one uploads just the rectangles changed since.
void MarkImagePixelsChanged(TImage& image, const std::vector<TImage::TRect>& rects);
// Puts the handle at the image's centre.
void MidHandleImage(TImage& image);
