#include "app/run_frame.h"

#include "app/app_state.h"
#include "app/blend_tab.h"
#include "app/image_slots.h"
#include "app/session_actions.h"
#include "gui/gui.h"
#include "platform/input.h"

void RunFrame() {
  RefreshPendingGrabs();
  const int tabAtFrameStart = app.activeTab;
  GuiBegin(app.mouseX, app.mouseY, app.mouseDown, MouseWheelDelta(), app.screenWidth, app.screenHeight);
  GuiSetPanel(0, 20, app.screenWidth);
  GuiPanelBegin(0);
  GuiTabs(app.tabNames, app.activeTab, 1);
  if (app.activeTab == kBlendTab) {
    BlendTabView(tabAtFrameStart);
  } else {
    // Letters typed here (a path, say) are not meant for the Blend view's mix.
    DiscardBlendShortcuts();
    ImageTabView(app.activeTab);
  }
  GuiRestoreColor();
  if (app.loadFailed == 1) LoadErrorModal();
  SessionDialogs();
  GuiEnd();
}
