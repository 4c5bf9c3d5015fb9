#include "app/input_focus.h"

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"

void NoteModalShown() { app.modalShown = gui.modalActive != 0; }

bool ModalShown() { return app.modalShown; }

bool MouseBehindModalBlocked() {
  const bool loadError = app.loadFailed == 1;
  const bool blendNeedsBoth = app.activeTab == kBlendTab && (!app.images[0] || !app.images[1]);
  return app.modalShown && !loadError && !blendNeedsBoth;
}

// The path field is on the image tabs; the Blend tab has fields only while tracing.
bool TextFieldTakesKeys() {
  if (gui.activeInputId.empty()) return false;
  return app.activeTab != kBlendTab || TraceFieldFocused();
}

bool ViewKeysActive() { return !TextFieldTakesKeys() && !ModalShown(); }
