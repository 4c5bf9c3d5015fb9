/*
 * Works out from the program's state which dialog is in front and looks up what a kind of input
 * may do against it. FrontDialog ranks the candidates, InputRuleFor holds the table, and the
 * modal, mouse, typed-character and view-key queries all go through that pair. Nothing is
 * remembered between calls, so an answer changes as soon as the state does.
 */
#include "app/input_focus.h"

#include "app/app_state.h"
#include "app/export/export_job.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"
#include "platform/input.h"

TFrontDialog FrontDialog() {
  // In the order the frame draws them: the last one drawn is on top.
  if (SessionDialogOpen() || ExportRunning()) return TFrontDialog::Question;
  if (PictureLoadRunning()) return TFrontDialog::Loading;
  if (app.loadFailed == 1) return TFrontDialog::ClassicError;
  if (app.helpOpen) return TFrontDialog::KeysHelp;
  // The Blend tab needs both pictures, so one empty slot is enough for its error, with no flag
  // set. The Keys help is tested earlier and so covers it.
  if (app.activeTab == kBlendTab && (!app.images[0] || !app.images[1])) return TFrontDialog::ClassicError;
  return TFrontDialog::None;
}

TInputRule InputRuleFor(TFrontDialog front, TInputKind input) {
  switch (front) {
    case TFrontDialog::None:
      return TInputRule::Acts;
    case TFrontDialog::ClassicError:
      return input == TInputKind::CtrlKeys ? TInputRule::Ignored : TInputRule::Acts;
    case TFrontDialog::KeysHelp:
    case TFrontDialog::Loading:
    case TFrontDialog::Question:
      return input == TInputKind::SecondLoad ? TInputRule::Waits : TInputRule::Ignored;
  }
  return TInputRule::Ignored;
}

TInputRule InputRule(TInputKind input) { return InputRuleFor(FrontDialog(), input); }

void DropIgnoredTypedCharacters() {
  if (InputRule(TInputKind::TypedCharacters) != TInputRule::Ignored) return;
  // Reads until 0, which marks the queue as empty; a character left in it could reach a field in a
  // later frame.
  while (NextTypedChar() != 0) {
  }
}

bool ModalShown() {
  const TFrontDialog front = FrontDialog();
  return front != TFrontDialog::None && front != TFrontDialog::ClassicError;
}

bool MouseBehindModalBlocked() { return InputRule(TInputKind::Mouse) != TInputRule::Acts; }

// The path field is on the image tabs; the Blend tab has fields only while tracing.
bool TextFieldTakesKeys() {
  if (gui.activeInputId.empty()) return false;
  // A focus id alone does not count on the Blend tab: there a trace field must hold it.
  return app.activeTab != kBlendTab || TraceFieldFocused();
}

bool ViewKeysActive() { return !TextFieldTakesKeys() && InputRule(TInputKind::BlendLetters) == TInputRule::Acts; }
