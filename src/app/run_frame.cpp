#include "app/run_frame.h"

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/blend_view/blend_tab.h"
#include "app/export/export_job.h"
#include "app/file_drops.h"
#include "app/history/history.h"
#include "app/images/image_slots.h"
#include "app/input_focus.h"
#include "app/keys_help.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "gui/gui.h"
#include "platform/input.h"

void RunFrame() {
  HandleDroppedFiles();
  FinishPictureLoad();
  FinishAlignment();
  DropIgnoredTypedCharacters();
  RefreshPendingGrabs();
  const int tabAtFrameStart = app.activeTab;
  GuiBegin(app.mouseX, app.mouseY, app.mouseDown, MouseWheelDelta(), app.screenWidth, app.screenHeight);
  // Blocked from the start of the frame, not only after the dialog is built (GuiEnd
  // clears it with the dropdown's blocking).
  if (MouseBehindModalBlocked()) gui.popupBlocking = 1;
  GuiSetPanel(0, 20, app.screenWidth);
  GuiPanelBegin(0);
  HandleFileKeys();
  HandleHistoryKeys();
  GuiTabs(app.tabNames, app.activeTab, 1);
  if (app.activeTab == kBlendTab) {
    BlendTabView(tabAtFrameStart);
  } else {
    ImageTabView(app.activeTab);
  }
  GuiRestoreColor();
  HandleHelpKeys();
  if (app.helpOpen) KeysHelpModal();
  // Under a load, the error of the last one waits: its "Ok" would lie under "Cancel".
  if (app.loadFailed == 1 && !PictureLoadRunning()) LoadErrorModal();
  PictureLoadDialog();
  ExportDialogs();
  SessionDialogs();
  KeepRecoveryFresh();
  ShowSessionInTitle();
  GuiEnd();
  // Keys a view did not take (letters typed on an image tab, say) do not act later in
  // another view.
  EndInputFrame();
}
