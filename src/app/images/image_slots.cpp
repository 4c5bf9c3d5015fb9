#include "app/images/image_slots.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/error_dialog.h"
#include "app/images/corners.h"
#include "app/images/handle_loupe.h"
#include "app/input_focus.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "gui/gui.h"
#include "imaging/pixmap_loader.h"
#include "platform/draw.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/streams.h"

int FittedWidth() { return app.screenWidth - 20; }
int FittedHeight() { return app.screenHeight - 180; }

namespace {

// Length after removing leading and trailing characters with codes 32 or less.
size_t TrimmedLength(const std::string& text) {
  auto isBlank = [](unsigned char c) { return c <= 32; };
  auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return first < last ? static_cast<size_t>(last - first) : 0;
}

// The slot's picture over the canvas, flipped and turned as chosen.
void DrawSlotPicture(int s) {
  const TImage& picture = *app.images[s];
  const auto [hx, hy] = OrientationHandleOf(s);
  const bool turned = app.rotationIndex[s] == 1;
  const float w = static_cast<float>(turned ? CanvasHeight() : CanvasWidth());
  const float h = static_cast<float>(turned ? CanvasWidth() : CanvasHeight());
  SetRotation(static_cast<float>(app.rotationIndex[s] * 90));
  SetScale(app.flipX[s] != 0 ? -1.0f : 1.0f, app.flipY[s] != 0 ? -1.0f : 1.0f);
  // Full brightness: whatever colour the last control left current must not dim the
  // picture, on screen or in the grab the blend is made from.
  SetColor(255, 255, 255);
  DrawSubImageRect(app.images[s], kCanvasX, kCanvasY, w, h, 0, 0, static_cast<float>(picture.width),
                   static_cast<float>(picture.height), static_cast<float>(hx), static_cast<float>(hy));
  SetRotation(0);
  SetScale(1, 1);
}

void GrabCanvas(int s) { app.canvasGrabs[s] = GrabPixmap(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight()); }

// The picture's lens, in the free columns of the first row while it has one: its terms,
// and the way back to the projective mapping alone.
void LensColumns(int s) {
  TLensTerms& lens = app.lensTerms[s];
  if (lens.IsNone()) {
    for (int column = 0; column < 3; ++column) GuiSpacer(0);
    return;
  }
  char text[64];
  const int length = std::snprintf(text, sizeof text, "Lens k1 %+.3f", lens.k1);
  if (lens.k2 != 0) std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ", k2 %+.3f", lens.k2);
  GuiLabel(text, 0, 1, 2);
  if (GuiButton("Clear lens", 0, 1)) lens = {};
}

}  // namespace

void ImageTabView(int s) {
  GuiSpacer(12);
  GuiRowBegin(6);
  if (GuiButton("Load Image " + app.slotLetters[s], 0, 1)) LoadSlotImage(s);
  // The lens, when the picture has one, and the session's buttons in the row's free
  // columns.
  LensColumns(s);
  if (GuiButton("Open", 0, 1)) RequestOpenSession();
  if (GuiButton("Save", 0, 1)) SaveSession();
  GuiRowEnd();
  GuiTextInput("loadfile", app.imagePaths[s], 256, nullptr, 1);
  if (app.images[s]) {
    GuiSpacer(16);
    GuiRowBegin(3);
    GuiCheckbox("Flip X", app.flipX[s], 1);
    GuiCheckbox("Flip y", app.flipY[s], 1);
    GuiDropdown("Rotate" + std::to_string(s), app.rotationOptions, app.rotationIndex[s], nullptr, 1);
    GuiRowEnd();
    DrawSlotPicture(s);
    if (app.mouseDown == 0 && app.prevMouseDown == 1) GrabCanvas(s);
  }
  DrawCorners();
  if (ViewKeysActive()) {
    ChooseCornerByKey();
    NudgeSelectedCorner();
  }
  // Drawn after the canvas grab, so the loupe is never part of what the blend is made of.
  const int loupeCorner = LoupeCorner();
  if (app.images[s] && loupeCorner != -1) DrawHandleLoupe(loupeCorner);
}

void LoadSlotImage(int s) {
  const std::string path = RequestFile("aa", kImageFilter, false, CurrentDir() + "/");
  WriteStdoutLine(path);
  LoadSlotFromPath(s, path);
}

void LoadSlotFromPath(int s, const std::string& path) {
  if (TrimmedLength(path) <= 3) return;
  const int fitWidth = FittedWidth(), fitHeight = FittedHeight();
  StartPictureLoad(Utf8FromPath(PathFromUtf8(path).filename()), [=, reusable = ReusablePictures()](
                                                                    const TLoadProgress& progress) -> TPlaceLoaded {
    // No storage is borrowed from the slot's picture: a stopped load leaves it intact.
    auto picture =
        std::make_shared<TLoadedPicture>(LoadOrReusePicture(path, fitWidth, fitHeight, reusable, progress));
    // Looked for here rather than in the frame: telling a picture too large reads the file.
    const std::string failureCause = picture->full ? "" : LoadFailureCause(path);
    return [=](bool late) {
      ShowLoadOutcome(s, path, std::move(*picture), failureCause);
      // Frames were drawn meanwhile, so no release on the tab grabs the canvas: it is
      // grabbed at the start of the next frame instead.
      if (late) app.grabPending[s] = app.images[s] != nullptr;
    };
  });
}

void ShowLoadOutcome(int s, const std::string& path, TLoadedPicture picture, const std::string& failureCause) {
  if (!PlaceLoadedPicture(s, path, std::move(picture))) {
    app.loadFailed = 1;
    app.loadFailureCause = failureCause;
    return;
  }
  GuiShowToast("Loaded " + path, 80, 160, 220, 3000, 0);
}

std::vector<TReusablePicture> ReusablePictures() {
  std::vector<TReusablePicture> reusable;
  for (int s = 0; s < kSlotCount; ++s) {
    const TPictureSource& source = app.pictureSources[s];
    if (!app.fullPictures[s] || !app.pixmaps[s] || !source.stamp) continue;
    reusable.push_back({source.path, *source.stamp, {app.fullPictures[s], app.pixmaps[s], source.stamp}});
  }
  return reusable;
}

TLoadedPicture LoadOrReusePicture(const std::string& path, int fitWidth, int fitHeight,
                                  const std::vector<TReusablePicture>& reusable, const TLoadProgress& progress) {
  if (!reusable.empty()) {
    const std::string absolute = AbsolutePath(path);
    const std::optional<TFileStamp> now = FileStampOf(path);
    for (const TReusablePicture& candidate : reusable) {
      const TPixmap& fitted = *candidate.picture.fitted;
      if (candidate.path == absolute && now == candidate.source && fitted.width == fitWidth &&
          fitted.height == fitHeight) {
        return candidate.picture;
      }
    }
  }
  return LoadPicture(path, fitWidth, fitHeight, nullptr, progress);
}

std::vector<TLoadedPicture> LoadOrReusePictures(const std::vector<std::string>& paths, int fitWidth, int fitHeight,
                                                const std::vector<TReusablePicture>& reusable,
                                                const TLoadProgress& progress) {
  std::vector<TLoadedPicture> loaded(paths.size());
  const auto parts = static_cast<float>(paths.size());
  for (size_t part = 0; part < paths.size(); ++part) {
    TLoadProgress share;
    if (progress) {
      share = [&progress, part, parts](float done) { return progress((static_cast<float>(part) + done) / parts); };
      if (!share(0)) break;
    }
    loaded[part] = LoadOrReusePicture(paths[part], fitWidth, fitHeight, reusable, share);
  }
  return loaded;
}

bool LoadSlotPicture(int s, const std::string& path) {
  // The slot's previous picture lends its storage to the new one (a failed load leaves
  // the slot empty either way), unless an export still reads it.
  std::shared_ptr<TMipPyramid> recycled = std::move(app.fullPictures[s]);
  if (recycled.use_count() > 1) recycled.reset();
  return PlaceLoadedPicture(s, path, LoadPicture(path, FittedWidth(), FittedHeight(), std::move(recycled)));
}

bool PlaceLoadedPicture(int s, const std::string& path, TLoadedPicture picture) {
  app.imagePaths[s] = path;
  app.pixmaps[s] = std::move(picture.fitted);
  // Photos are drawn opaque: black in a picture is part of the picture, not a mask.
  app.images[s] = app.pixmaps[s] ? LoadImage(app.pixmaps[s], FILTEREDIMAGE) : nullptr;
  if (!app.images[s]) {
    app.pixmaps[s].reset();
    app.fullPictures[s].reset();
    app.pictureSources[s] = {};
    return false;
  }
  app.fullPictures[s] = std::move(picture.full);
  app.pictureSources[s] = {AbsolutePath(path), false, "", picture.source};
  app.loupe.slot = -1;
  return true;
}

void RefreshPendingGrabs() {
  bool drew = false;
  for (int s = 0; s < kSlotCount; ++s) {
    if (!app.grabPending[s]) continue;
    app.grabPending[s] = false;
    if (!app.images[s]) continue;
    // As its tab draws it before the handles: over the panel, so that what the picture
    // leaves transparent is grabbed in the panel's colour, as on a release.
    Cls();
    SetColor(gui.backgroundColor->r, gui.backgroundColor->g, gui.backgroundColor->b);
    DrawRect(kCanvasX, kCanvasY, static_cast<float>(CanvasWidth()), static_cast<float>(CanvasHeight()));
    DrawSlotPicture(s);
    GrabCanvas(s);
    drew = true;
  }
  if (drew) Cls();
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
  return error ? path : Utf8FromPath(absolute.lexically_normal());
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(PathFromUtf8(path), error);
}

std::string FolderMessage(const std::string& path) { return path + " is a folder, not a picture"; }

std::string LoadFailureCause(const std::string& path) {
  std::error_code error;
  const std::filesystem::path systemPath = PathFromUtf8(path);
  if (!std::filesystem::exists(systemPath, error)) return "There is no file " + path;
  if (IsFolder(path)) return FolderMessage(path);
  std::FILE* file = OpenFile(path, "rb");
  if (!file) return "Cannot read " + path + ": " + std::strerror(errno);
  std::fclose(file);
  const std::string tooLarge = TooLargeReason(path);
  return tooLarge.empty() ? "" : path + " is too large: " + tooLarge;
}

void LoadErrorModal() {
  // The second line names the formats when the file's content is at fault, and the real
  // cause otherwise: a missing or unreadable file is no matter of format.
  const std::string second = app.loadFailureCause.empty() ? "Only gif, png, jpg, bmp, tga, webp" : app.loadFailureCause;
  if (ErrorDialog({"Could not load that image", second})) app.loadFailed = 0;
}
