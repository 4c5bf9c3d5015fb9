#pragma once
// The two image tabs: load a picture into a slot, mirror and turn it, draw it into the
// canvas and grab the canvas on every mouse release; and the load-error dialog.
#include <string>
#include <vector>

#include "imaging/pixmap_loader.h"

// The load dialog's filter: the pictures the program reads, then every file.
constexpr const char* kImageFilter = "Image Files:gif,png,jpg,bmp,tga,webp;All Files:*";

// The view of image tab `slot` (0 = "Image A", 1 = "Image B").
void ImageTabView(int slot);
// Asks for a file, then loads and fits it into the slot; a failure raises loadFailed.
void LoadSlotImage(int slot);
// What the load button does once its dialog has answered with `path` (a path of three
// characters or less is ignored): loads it on its own thread (app/picture_load.h), and
// once it has ended, ShowLoadOutcome.
void LoadSlotFromPath(int slot, const std::string& path);
// An ended load of `path` into the slot: a failure raises loadFailed, with its cause as
// LoadFailureCause gave it, and leaves the slot empty; success shows "Loaded".
void ShowLoadOutcome(int slot, const std::string& path, TLoadedPicture picture, const std::string& failureCause);
// The size every slot's picture is fitted to for the image tabs.
int FittedWidth();
int FittedHeight();
// A slot's picture as it stands, for a load to take again rather than read a file that
// has not changed since it was read.
struct TReusablePicture {
  std::string path;  // absolute
  TFileStamp source;
  TLoadedPicture picture;
};
// The slots' pictures that a load may take again; called on the frame loop's thread.
std::vector<TReusablePicture> ReusablePictures();
// The picture at `path` fitted to fitWidth x fitHeight: one of `reusable` when the file is
// still the version that one was read from, else loaded as LoadPicture does. Touches none
// of the program's state, so it may run on any thread.
TLoadedPicture LoadOrReusePicture(const std::string& path, int fitWidth, int fitHeight,
                                  const std::vector<TReusablePicture>& reusable, const TLoadProgress& progress = {});
// The pictures at `paths`, each as LoadOrReusePicture gives it, loaded in turn with
// `progress` told the share of them all; once it answers false the rest are not loaded.
std::vector<TLoadedPicture> LoadOrReusePictures(const std::vector<std::string>& paths, int fitWidth, int fitHeight,
                                                const std::vector<TReusablePicture>& reusable,
                                                const TLoadProgress& progress = {});
// Loads and fits `path` into the slot without any message; false leaves the slot empty.
bool LoadSlotPicture(int slot, const std::string& path);
// Makes `picture`, loaded from `path`, the slot's (the tab's path box shows `path` either
// way); false (and the slot empty) when the load gave none.
bool PlaceLoadedPicture(int slot, const std::string& path, TLoadedPicture picture);
// Grabs the canvas afresh for every slot in grabPending, each drawn alone on a cleared
// back buffer, which is cleared again afterwards; called before a frame draws anything.
void RefreshPendingGrabs();
// The "Error" dialog shown while loadFailed is set.
void LoadErrorModal();

// `path` made absolute from the working directory, with "." and ".." resolved (as it is
// when that fails).
std::string AbsolutePath(const std::string& path);
bool IsFolder(const std::string& path);
// The "Error" line for a folder given where a picture was expected.
std::string FolderMessage(const std::string& path);
// Why a picture at `path` could not be loaded when its content is not the cause: "" when
// the file is there and readable (so its format or content is at fault), else the
// reason, with the path ("There is no file PATH", "PATH is a folder, not a picture",
// "Cannot read PATH: Permission denied", "PATH is too large: 30000 x 20000 pixels, more
// than the 200 megapixels Tessarine reads"). Reads the file when it has to tell its size.
std::string LoadFailureCause(const std::string& path);
