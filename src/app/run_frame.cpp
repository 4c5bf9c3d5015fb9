#include "app/run_frame.h"

#include "app/app_state.h"
#include "app/blend_tab.h"
#include "app/export_job.h"
#include "app/file_drops.h"
#include "app/image_slots.h"
#include "app/keys_help.h"
#include "app/session_actions.h"
#include "gui/gui.h"
#include "platform/input.h"

void RunFrame() {
  HandleDroppedFiles();
  RefreshPendingGrabs();
  const int tabAtFrameStart = app.activeTab;
  GuiBegin(app.mouseX, app.mouseY, app.mouseDown, MouseWheelDelta(), app.screenWidth, app.screenHeight);
  GuiSetPanel(0, 20, app.screenWidth);
  GuiPanelBegin(0);
  HandleFileKeys();
  GuiTabs(app.tabNames, app.activeTab, 1);
  if (app.activeTab == kBlendTab) {
    BlendTabView(tabAtFrameStart);
  } else {
    ImageTabView(app.activeTab);
  }
  GuiRestoreColor();
  HandleHelpKeys();
  if (app.helpOpen) KeysHelpModal();
  if (app.loadFailed == 1) LoadErrorModal();
  ExportDialogs();
  SessionDialogs();
  KeepRecoveryFresh();
  GuiEnd();
  // Keys a view did not take (letters typed on an image tab, say) do not act later in
  // another view.
  EndInputFrame();
}
