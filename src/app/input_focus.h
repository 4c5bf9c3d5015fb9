#pragma once
// Who takes the keys and the mouse in a frame, as one table: which dialog is in front
// against each kind of input. The dialog in front is worked out from the program's state
// when it is asked, not from what the last frame drew, so input behind a dialog is free
// again in the very frame after it goes.
//
//   in front                         mouse    Blend letters  typed characters  Ctrl keys  a second load
//   nothing                          acts     acts           acts              acts       acts
//   "Could not load that image",     acts     acts           acts              ignored    acts
//   "Need to load both A and B
//   images first"
//   the Keys help                    ignored  ignored        ignored           ignored    waits
//   "Loading"                        ignored  ignored        ignored           ignored    waits
//   a question or an "Error" about   ignored  ignored        ignored           ignored    waits
//   a file ("Save changes?",
//   "Restore unsaved changes?",
//   the export's progress, ...)
//
// Behind the two classic error dialogs the controls work as they always did: the load
// button, the slider, the tabs, and so the Blend letters too. A dialog's own buttons and
// keys are its own and never blocked. "Ignored" input is dropped, never kept for later:
// letters typed behind "Loading" do not appear in a path field after "Cancel". A second
// load (a dropped file) waits for the dialog in front to go.

// What is in front, from the top: a later row of the table covers the earlier ones.
enum class TFrontDialog { None, ClassicError, KeysHelp, Loading, Question };
enum class TInputKind { Mouse, BlendLetters, TypedCharacters, CtrlKeys, SecondLoad };
enum class TInputRule { Acts, Waits, Ignored };

TFrontDialog FrontDialog();
TInputRule InputRuleFor(TFrontDialog front, TInputKind input);
// The rule for `input` with the dialog now in front.
TInputRule InputRule(TInputKind input);

// Called once at the start of a frame: typed characters that no field may take now are
// dropped.
void DropIgnoredTypedCharacters();
// A dialog other than the classic error dialogs is in front: keys, the wheel and the
// program's own shortcuts act on nothing behind it.
bool ModalShown();
// The mouse acts on nothing behind the dialog in front: widgets, handles, marks.
bool MouseBehindModalBlocked();
// A text field holds the focus on the view that draws it: keys are typed into it.
bool TextFieldTakesKeys();
// Keys may act on the views: the Blend letters' rule lets them, and no drawn text field
// has the focus.
bool ViewKeysActive();
