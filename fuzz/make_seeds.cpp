// Writes the fuzzer's seed corpus: one small file of each format and variant the loader
// handles, made by the same encoders the loader tests use.
#include <png.h>

#include <cstdio>
#include <string>

#include "unit/picture_writers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const TBytes photo = PhotoLikeRgb(24, 16, 1);
  TBytes photoRgba;
  for (size_t i = 0; i < photo.size(); i += 3) {
    photoRgba.insert(photoRgba.end(), {photo[i], photo[i + 1], photo[i + 2], static_cast<uint8_t>(i)});
  }
  TBytes grey;
  for (size_t i = 0; i < photo.size(); i += 3) grey.push_back(photo[i]);
  const TBytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  TBytes indices;
  for (size_t i = 0; i < grey.size(); ++i) indices.push_back(static_cast<uint8_t>(grey[i] % 4));

  WriteFileBytes(folder + "rgb.png", EncodePng({24, 16, PNG_COLOR_TYPE_RGB, 8, photo, {}, {}, false}));
  WriteFileBytes(folder + "rgba_interlaced.png", EncodePng({24, 16, PNG_COLOR_TYPE_RGBA, 8, photoRgba, {}, {}, true}));
  WriteFileBytes(folder + "grey.png", EncodePng({24, 16, PNG_COLOR_TYPE_GRAY, 8, grey, {}, {}, false}));
  WriteFileBytes(folder + "palette_trns.png",
                 EncodePng({24, 16, PNG_COLOR_TYPE_PALETTE, 8, indices, palette, {0, 128}, false}));
  WriteFileBytes(folder + "rgb.jpg", EncodeJpeg({24, 16, 3, photo, true, 80}));
  WriteFileBytes(folder + "grey.jpg", EncodeJpeg({24, 16, 1, grey, true, 80}));
  WriteFileBytes(folder + "cmyk.jpg", EncodeJpeg({24, 16, 4, photoRgba, true, 80}));
  WriteFileBytes(folder + "rgb.webp", EncodeWebp(24, 16, 3, photo));
  WriteFileBytes(folder + "rgba.webp", EncodeWebp(24, 16, 4, photoRgba));
  WriteFileBytes(folder + "animated.webp", EncodeAnimatedWebp(24, 16, {photoRgba, photoRgba}));
  WriteFileBytes(folder + "animated.gif", EncodeGif(24, 16, palette, {indices, grey}));
  WriteFileBytes(folder + "rgb.bmp", EncodeBmp(24, 16, 3, photo));
  WriteFileBytes(folder + "rgba.bmp", EncodeBmp(24, 16, 4, photoRgba));
  WriteFileBytes(folder + "rgb.tga", EncodeTga(24, 16, 3, photo));
  WriteFileBytes(folder + "grey.tga", EncodeTga(24, 16, 1, grey));
  return 0;
}
