#include "app/app_state.h"

#include "app/alignment/align_action.h"
#include "app/export/export_job.h"
#include "app/picture_load.h"
#include "app/blend_view/marks.h"
#include "app/run_frame.h"
#include "app/sessions/session_actions.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/window.h"

TAppState app;

int CanvasWidth() { return app.screenWidth - 20; }
int CanvasHeight() { return app.screenHeight - 190; }

void InitApplicationState() {
  gui = TGuiState();
  app = TAppState();
  SetBlend(ALPHABLEND);
  // The brush: a white disc of diameter 10 drawn on the still black back buffer and
  // grabbed through the mask, so everything around the disc is transparent. Drawn
  // tinted, it becomes a mark of any colour, centred on its position.
  app.markBrush = CreateImage(20, 20, 1, DEFAULT_IMAGE_FLAGS);
  MidHandleImage(*app.markBrush);
  InitMarkColors();
  DrawOval(5, 5, 10, 10);
  GrabImage(*app.markBrush, 0, 0, 0);
}

void StartApplication() {
  SetAppTitle(kWindowTitle);
  OpenGraphics(app.screenWidth, app.screenHeight, 0, 30, 0, -1, -1);
  InitApplicationState();
  SetSystemEndHandler(EndForSystem);
}

void SampleInputAndRunFrame() {
  Cls();
  app.prevMouseDown = app.mouseDown;
  app.mouseX = static_cast<int>(VirtualMouseX());
  app.mouseY = static_cast<int>(VirtualMouseY());
  app.mouseDown = MouseButtonDown(1);
  RunFrame();
}

void RunMainLoop() {
  while (true) {
    if (AppTerminate()) RequestClose();
    if (app.quitRequested) {
      CancelExport();
      CancelAlignment();
      CancelPictureLoad();
      return;
    }
    SampleInputAndRunFrame();
    Flip(-1);
  }
}
