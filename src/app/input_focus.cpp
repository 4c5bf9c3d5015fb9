#include "app/input_focus.h"

#include "app/app_state.h"
#include "gui/gui.h"

void NoteModalShown() { app.modalShown = gui.modalActive != 0; }

bool ModalShown() { return app.modalShown; }

bool MouseBehindModalBlocked() {
  const bool loadError = app.loadFailed == 1;
  const bool blendNeedsBoth = app.activeTab == kBlendTab && (!app.images[0] || !app.images[1]);
  return app.modalShown && !loadError && !blendNeedsBoth;
}

// The path field is on the image tabs only.
bool TextFieldTakesKeys() { return !gui.activeInputId.empty() && app.activeTab != kBlendTab; }

bool ViewKeysActive() { return !TextFieldTakesKeys() && !ModalShown(); }
