#pragma once
// The application state record: every global of the image-overlay application. One
// instance, `app`, lives for the whole run; objects the program shares by reference
// (pictures, grabs, warped pictures, marks, colours) are shared pointers, and "none"
// is an empty pointer.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/history/history_state.h"
#include "app/sessions/session.h"
#include "app/tracing/trace_state.h"
#include "app/view_transform.h"
#include "gui/state.h"
#include "imaging/mip_pyramid.h"
#include "imaging/pixmap.h"
#include "imaging/pixmap_loader.h"
#include "platform/file_lock.h"
#include "platform/image.h"

// A placed dot: its centre and the palette's own colour object. The centre is where the
// dot shows in the window at 1x zoom, so it stays on the same spot of the board at any
// zoom and pan; it is fractional because a dot dropped while zoomed in lands between
// the window pixels of 1x.
struct tDrawMark {
  float x = 0;
  float y = 0;
  TGuiColorRef col;
  tDrawMark() = default;
  tDrawMark(float x, float y, TGuiColorRef col) : x(x), y(y), col(std::move(col)) {}
  tDrawMark(float x, float y, int r, int g, int b) : x(x), y(y), col(std::make_shared<TGuiColor>(r, g, b)) {}
};

constexpr int kSlotCount = 2;

struct TExportJob;
struct TAlignJob;
struct TAlignWays;
struct TPictureLoadJob;

// The handles, orientations and view that an alignment replaces, and the ones it sets:
// Ctrl+Z goes back to the first while the handles and orientations are still the
// second's (looking around the view in between is no change).
struct TAlignmentSnapshot {
  std::array<int, 2> flipX{};
  std::array<int, 2> flipY{};
  std::array<int, 2> rotationIndex{};
  std::array<std::array<float, 8>, 2> corners{};
  int perspective = 0;
  int zoomStep = 0;
  TVec2 topLeft;
  std::array<TLensTerms, 2> lens{};

  bool SameHandles(const TAlignmentSnapshot& other) const {
    return flipX == other.flipX && flipY == other.flipY && rotationIndex == other.rotationIndex &&
           corners == other.corners && perspective == other.perspective && lens == other.lens;
  }
};

// A hole both faces share, where the alignment put it in the Blend view's rectangle
// frame, the way its residual points (pixels of A's photo per pixel of A's photo, so a
// unit direction times the residual) and the residual itself.
struct TShownHole {
  TVec2 inRectangle;
  TVec2 towardsPartner;
  double residual = 0;
  // The hole's radius in the rectangle's frame, so that its ring can go round it.
  double radius = 0;
};

// The last detail rendering of the Blend view and what it was rendered for.
struct TDetailRendering {
  bool valid = false;
  TBlendView view;
  int perspective = 0;
  std::array<TLensTerms, kSlotCount> lens{};
  std::array<std::shared_ptr<TPixmap>, kSlotCount> pixmaps;
  std::array<std::shared_ptr<TImage>, kSlotCount> images;
};
constexpr int kBlendTab = 2;

// The magnifier shown beside a handle, and what it was last rendered for (slot -1:
// nothing, as after a picture is loaded).
struct TLoupeRendering {
  int slot = -1;
  int corner = -1;
  float x = 0, y = 0;
  TOrientation orientation;
  std::shared_ptr<TPixmap> pixmap;
  std::shared_ptr<TImage> image;
};

// The Blend view's "Difference" picture and the versions of the two faces it was made
// from (a version names an image's pixels, never reused in the run).
struct TDifferenceRendering {
  std::array<uint64_t, kSlotCount> versions{};
  std::shared_ptr<TPixmap> pixmap;
  std::shared_ptr<TImage> image;
};

// Where a slot's picture comes from, as a session records it: the picture actually loaded
// (whatever the path field shows since), or a picture a session named that could not be
// loaded, which the slot keeps naming exactly as it was read, so that putting the file
// back brings it back.
struct TPictureSource {
  std::string path;  // absolute; "" for an empty slot
  bool missing = false;
  std::string missingRelativePath;
  std::optional<TFileStamp> stamp;  // the version of the file the slot's picture was read from
};

// What waits for an answer to "Save changes?": closing the window, or opening a session
// (the file `pendingOpenPath`, or the open dialog when that is empty).
enum class TUnsavedPrompt { None, BeforeClose, BeforeOpen };

struct TAppState {
  int screenWidth = 1024;
  int screenHeight = 768;
  std::vector<std::string> tabNames{"Image A", "Image B", "Blend"};
  int activeTab = 0;
  std::array<std::string, kSlotCount> imagePaths;
  std::array<TPictureSource, kSlotCount> pictureSources;
  std::array<std::shared_ptr<TPixmap>, kSlotCount> pixmaps;
  std::array<std::shared_ptr<TImage>, kSlotCount> images;
  std::array<int, kSlotCount> flipX{0, 0};
  std::array<int, kSlotCount> flipY{0, 0};
  std::array<int, kSlotCount> rotationIndex{0, 0};
  std::vector<std::string> rotationOptions{"0 deg", "90 deg"};
  std::array<std::array<float, 8>, kSlotCount> corners{};
  // Each picture's lens, beside its handles: none (the projective mapping alone) until an
  // alignment measures one or a session brings it.
  std::array<TLensTerms, kSlotCount> lensTerms{};
  // Set once the corners have their first positions; a corner dragged to x = 0 is an
  // ordinary position, not a request to start over.
  bool cornersInitialised = false;
  std::array<std::shared_ptr<TPixmap>, kSlotCount> canvasGrabs;
  std::array<std::shared_ptr<TPixmap>, kSlotCount> warpedPixmaps;
  std::array<std::shared_ptr<TImage>, kSlotCount> warpedImages;
  std::array<TGuiColorRef, 8> markColors;
  std::vector<std::string> alphaOptions{"100%", "75%", "50%", "25%"};
  int markAlphaIndex = 0;
  float blendAmount = 0.0f;
  std::list<std::shared_ptr<tDrawMark>> marks;
  std::shared_ptr<TImage> markBrush;
  std::shared_ptr<tDrawMark> pendingMark;
  int mouseX = 0;
  int mouseY = 0;
  int mouseDown = 0;
  int prevMouseDown = 0;
  int loadFailed = 0;
  // Why the failed load failed when its file's content is not the cause ("" when it is).
  std::string loadFailureCause;
  std::array<std::string, kSlotCount> slotLetters{"A", "B"};

  // Beyond the classic view: each slot's picture at full resolution (none exactly when
  // `images` is none), the Blend view's zoom and pan, the "Perspective" option, the
  // rendering they gave, and a pan in progress (the window point last seen).
  std::array<std::shared_ptr<TMipPyramid>, kSlotCount> fullPictures;
  TBlendView blendView;
  int perspective = 0;
  TDetailRendering detail;
  bool panning = false;
  int panLastX = 0;
  int panLastY = 0;

  // Work that lasts: the session file this run last saved or opened ("" when none) and
  // the session as it stood then, which tells whether there are unsaved changes; the
  // lines of an "Error" dialog about a file (none when empty); what waits for an answer
  // to "Save changes?", and whether the run is to end.
  std::string sessionPath;
  TSession savedSession;
  std::vector<std::string> fileError;
  TUnsavedPrompt unsavedPrompt = TUnsavedPrompt::None;
  std::string pendingOpenPath;
  bool quitRequested = false;
  // The version of the session's file this window last read or wrote (none before
  // either): a save finding another there asks first, since another window or program
  // wrote it. The lock that makes this window the one running owner of the session's
  // recovery file (none when another window holds it), and the title shown for both.
  std::optional<TFileStamp> sessionStamp;
  std::shared_ptr<TFileLock> sessionLock;
  std::string shownTitle;
  // A save that found the file changed on disk waits for "Overwrite" or "Open newer".
  std::string changedOnDiskPath;
  // Unsaved work kept beside the session against a crash or the system ending the run:
  // when the recovery file is next brought up to date, and the text last written to it
  // ("" when this run has written none). A session being opened whose recovery file
  // waits for "Restore" or "Discard": its path, its saved state and the recovered one.
  uint32_t nextRecoveryMs = 0;
  bool recoveryClockStarted = false;
  std::string recoveryText;
  std::string restorePromptPath;
  TSession restoreSaved;
  TSession restoreRecovered;
  std::optional<TFileStamp> restoreStamp;
  std::shared_ptr<TFileLock> restoreLock;
  // The recovery file was written before the session's file was last saved (the times of
  // both, as shown): the newer file is what "Discard" keeps, and what Return chooses.
  std::string recoveryOlderThan;
  // A save dialog's name without an extension: the file that adding the extension would
  // replace, asked about before `replaceWrite` writes it.
  std::string replacePromptPath;
  std::function<void(const std::string&)> replaceWrite;
  // Slots whose picture changed outside their own tab (a session, a dropped file, the
  // command line): their canvas grab is made afresh at the start of the next frame.
  std::array<bool, kSlotCount> grabPending{false, false};
  // The export being written on its own thread, if any.
  std::shared_ptr<TExportJob> exportJob;
  // The space bar is held on the Blend tab: only the fainter face shows.
  bool peeking = false;

  // Placing handles precisely: the handle following the held mouse until the release
  // (-1 for none), the handle last dragged, clicked or chosen by key on each image tab
  // (the arrow keys move it), when it was last nudged or chosen, and the magnifier.
  int draggedCorner = -1;
  std::array<int, kSlotCount> selectedCorner{-1, -1};
  uint32_t lastNudgeMs = 0;
  bool nudged = false;
  TLoupeRendering loupe;
  // Checking the alignment: the "Difference" option and its picture.
  int difference = 0;
  TDifferenceRendering differenceView;
  // The "Keys" help is open.
  bool helpOpen = false;

  // Lining the faces up by their holes: the run on its own thread, the band's line about
  // the last one, the handles it set (the rings show while they are kept), the shared
  // holes for the "Holes" option, and a blend to make afresh once the new grabs are taken.
  std::shared_ptr<TAlignJob> alignJob;
  // The ways a symmetric board fits, kept from the run that found them, while the
  // pictures and the handles are those the way shown set.
  std::shared_ptr<TAlignWays> alignWays;
  std::string alignStatus;
  TAlignmentSnapshot alignedState;
  std::vector<TShownHole> alignedHoles;
  // The pictures and handles the band's line and the rings describe: once either
  // changes, they describe nothing shown, and go.
  std::array<std::shared_ptr<TMipPyramid>, kSlotCount> alignStatusPictures;
  TAlignmentSnapshot alignStatusHandles;
  int showHoles = 0;
  bool reblendPending = false;
  // Pictures loading on their own thread (into a slot, a session's, the command line's),
  // once they have taken longer than loadPatienceMs (a quicker load is placed in the
  // frame that asked for it); 0 makes every load go on while frames are drawn, and a
  // negative patience waits for every load to end in the frame that asked for it (what
  // the tests of what a load places use, so that they hold on a busy machine).
  std::shared_ptr<TPictureLoadJob> pictureLoad;
  int loadPatienceMs = 333;

  // The traced board (in the rectangle's frame, saved with the session), the tools that
  // edit it on the Blend view, and the members of the opened session this build does not
  // know, written back when it is saved.
  TTraces traces;
  TTracingState tracing;
  // Every edit of the work, for Ctrl+Z and Ctrl+Y.
  THistory history;
  std::string sessionUnknownMembers;
};

extern TAppState app;

// The canvas rectangle: where a slot's picture is drawn and grabbed and the blend shown.
constexpr int kCanvasX = 10;
constexpr int kCanvasY = 180;
int CanvasWidth();   // screenWidth - 20
int CanvasHeight();  // screenHeight - 190

constexpr const char* kWindowTitle = "Tessarine [v0.1 Quillon]";

// Start-up: opens the window, creates the state record and the mark brush.
void StartApplication();
// Creates the state record and the mark brush on whatever backend is current
// (StartApplication does this after opening the window; tests call it directly).
void InitApplicationState();
// The frame loop; returns when the user closes the window (and, with unsaved work in a
// session, has answered "Save changes?").
void RunMainLoop();
// One pass of the loop without the pacing: Cls, sample the input, RunFrame.
void SampleInputAndRunFrame();
