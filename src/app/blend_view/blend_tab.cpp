#include "app/blend_view/blend_tab.h"

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/blend_view/blend.h"
#include "app/blend_view/detail_view.h"
#include "app/error_dialog.h"
#include "app/export/export_job.h"
#include "app/input_focus.h"
#include "app/blend_view/marks.h"
#include "app/sessions/session_actions.h"
#include "app/tracing/net_list.h"
#include "app/tracing/trace_exports.h"
#include "app/tracing/trace_tools.h"
#include "app/view_transform.h"
#include "gui/gui.h"
#include "platform/draw.h"
#include "platform/input.h"

namespace {

struct TShortcut {
  int keyCode;
  float blendAmount;
};
// Tested in this order every frame, so when several were pressed the last one wins.
constexpr TShortcut kShortcuts[] = {{'A', 0.25f}, {'S', 0.5f}, {'D', 0.75f},
                                    {'Z', 0.0f},  {'X', 0.5f}, {'C', 1.0f}};
// Zooming by key: "+" (or "=", the same key unshifted) and "-" by a doubling about the
// canvas centre, "0" back to the whole rectangle.
constexpr int kZoomInKeys[] = {'+', '='};
constexpr int kZoomOutKey = '-';
constexpr int kZoomResetKey = '0';
// Held, it shows only the face the mix shows least.
constexpr int kPeekKey = ' ';
// Lines the faces up by their holes, as the band's "Align" does.
constexpr int kAlignKey = 'L';

enum class TFileCommand { None, Open, Save, Export };

// The session and export buttons, in the free space left of the mix slider (which starts
// at x 514): on the columns of the mark tools row below, the sixth to the eighth, in the
// mix row's line, with the "Trace" toggle just before them; while tracing, the traces'
// exports take the free columns left of it. What they ask for is done at
// the end of the frame, once the view is drawn, since opening a session replaces what the
// view shows.
TFileCommand FileButtons() {
  TFileCommand command = TFileCommand::None;
  GuiPanelSave();
  GuiRowBegin(16);
  GuiSpacer(0);
  if (app.tracing.on) {
    TraceExportButtons();
  } else {
    for (int column = 1; column < 4; ++column) GuiSpacer(0);
  }
  TraceToggle();
  if (GuiButton("Open", 0, 1)) command = TFileCommand::Open;
  if (GuiButton("Save", 0, 1)) command = TFileCommand::Save;
  if (GuiButton("Export", 0, 1)) command = TFileCommand::Export;
  GuiRowEnd();
  GuiPanelRestore();
  return command;
}

void RunFileCommand(TFileCommand command) {
  switch (command) {
    case TFileCommand::Open: RequestOpenSession(); break;
    case TFileCommand::Save: SaveSession(); break;
    case TFileCommand::Export: ExportWithDialog(); break;
    case TFileCommand::None: break;
  }
}

void MixRow() {
  GuiRowBegin(2);
  GuiLabel("Blend", 0, 1, 1);
  GuiSlider(app.blendAmount, 0.0f, 1.0f, nullptr, 1);
  GuiRowEnd();
}

void MarkToolsRow() {
  GuiRowBegin(16);
  GuiLabel("Draw", 0, 1, 1);
  // Each swatch is a plain button whose resting face is its mark colour.
  const TGuiColorRef themePrimary = gui.primaryColor;
  for (int index = 0; index < 7; ++index) {
    gui.primaryColor = app.markColors[index];
    if (GuiButton("", 0, 1)) StartMark(index);
  }
  gui.primaryColor = themePrimary;
  GuiLabel("", 0, 1, 1);
  GuiLabel("Blend:", 0, 1, 1);
  GuiDropdown("alpha", app.alphaOptions, app.markAlphaIndex, nullptr, 1);
  GuiLabel("", 0, 1, 1);
  if (GuiButton("clear", 0, 1)) ClearPendingMark();
  GuiLabel("", 0, 1, 1);
  if (GuiButton("Undo", 0, 1)) UndoMark();
  GuiRowEnd();
}

// The free band between the mark tools and the canvas: the view's own options.
// Its columns line up with the mark tools above: the options under "Draw" and the first
// three swatches, the zoom under the next two, "Align" and "Holes" under the next
// three, and one line to the right edge: the alignment's progress and its Cancel while
// it runs, a handle outline the perspective cannot take, or what the last alignment did.
void ViewOptionsRow() {
  GuiSpacer(12);
  GuiRowBegin(16);
  GuiCheckbox("Perspective", app.perspective, 2);
  GuiCheckbox("Difference", app.difference, 2);
  GuiLabel("Zoom " + ZoomLabel(app.blendView), 0, 1, 2);
  if (GuiButton("Align", 0, 1)) StartAlignment();
  GuiCheckbox("Holes", app.showHoles, 2);
  const std::string fallback = PerspectiveFallbackMessage();
  // While tracing, the last two columns hold the ruler and the list of nets.
  const int columns = app.tracing.on ? 5 : 7;
  if (AlignmentStopping()) {
    GuiLabel("Cancelling the alignment", 0, 1, columns);
  } else if (AlignmentRunning()) {
    GuiProgressBar(AlignmentProgress(), 0.0f, 1.0f, columns - 1);
    if (GuiButton("Cancel", 0, 1)) StopAlignment();
  } else {
    const int width = columns * gui.rowElementWidth + (columns - 1) * gui.spacing;
    // As much of the alignment's line as fits: the whole line is in the Keys help.
    GuiLabel(fallback.empty() ? GuiFitText(app.alignStatus, width) : fallback, 0, 1, columns);
  }
  if (app.tracing.on) {
    RulerButton();
    NetListToggle();
  }
  GuiRowEnd();
}

// Over the view: the canvas, less the list of nets while it shows.
bool MouseOverCanvas() {
  return PointInRect(app.mouseX, app.mouseY, kCanvasX, kCanvasY, kCanvasX + CanvasWidth() - 1,
                     kCanvasY + CanvasHeight() - 1) == 1 &&
         !MouseOverNetList();
}

TVec2 MouseOnScreen() { return {double(app.mouseX - kCanvasX), double(app.mouseY - kCanvasY)}; }

// The wheel over the canvas zooms about the point under the mouse; the keys about the
// centre; the right or middle button drags the view along.
void ZoomAndPan() {
  TBlendView& view = app.blendView;
  const int width = CanvasWidth(), height = CanvasHeight();
  const TVec2 centre{width / 2.0 - 0.5, height / 2.0 - 0.5};
  if (gui.mouseWheelDelta != 0 && MouseOverCanvas() && !ModalShown()) view.ZoomAbout(MouseOnScreen(), gui.mouseWheelDelta, width, height);
  if (ViewKeysActive()) {
    for (const int key : kZoomInKeys) {
      if (KeyHit(key)) view.ZoomAbout(centre, kZoomStepsPerDoubling, width, height);
    }
    if (KeyHit(kZoomOutKey)) view.ZoomAbout(centre, -kZoomStepsPerDoubling, width, height);
    if (KeyHit(kZoomResetKey)) view.Reset();
  }

  const bool panButton = MouseButtonDown(2) || MouseButtonDown(3);
  if (!panButton) {
    app.panning = false;
  } else if (app.panning) {
    view.PanBy(app.mouseX - app.panLastX, app.mouseY - app.panLastY, width, height);
  } else {
    app.panning = MouseOverCanvas() && !ModalShown();
  }
  app.panLastX = app.mouseX;
  app.panLastY = app.mouseY;
}

}  // namespace

void BlendTabView(int tabAtFrameStart) {
  if (!app.images[0] || !app.images[1]) {
    if (ErrorDialog({"Need to load both A and B images first"})) app.activeTab = 0;
    return;
  }
  // After an alignment or its undo, once the new grabs are taken.
  const bool reblend = app.reblendPending && !app.grabPending[0] && !app.grabPending[1];
  if (tabAtFrameStart != kBlendTab || reblend) {
    MakeBlend();
    app.reblendPending = false;
  }
  const bool keysForView = ViewKeysActive();
  if (keysForView) {
    for (const TShortcut& shortcut : kShortcuts) {
      if (KeyHit(shortcut.keyCode)) app.blendAmount = shortcut.blendAmount;
    }
    if (KeyHit(kAlignKey)) StartAlignment();
    HandleTraceKeys();
  }
  app.peeking = keysForView && KeyDown(kPeekKey);
  const TFileCommand fileCommand = FileButtons();
  MixRow();
  GuiSpacer(20);
  if (app.tracing.on) {
    TraceToolsRow();
  } else {
    MarkToolsRow();
  }
  // The zoom first, so the band's label shows the zoom the view is drawn at.
  app.blendView.Cover(NetListCoveredWidth(), CanvasWidth(), CanvasHeight());
  ZoomAndPan();
  if (app.tracing.on) TraceOnCanvas();
  NetListInput();
  ViewOptionsRow();
  UpdateDetailView();
  DrawBlend();
  DrawTraces();
  DrawAlignedHoles();
  DrawNetList();
  RunFileCommand(fileCommand);
}
