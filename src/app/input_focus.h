#pragma once
// Who takes the keys and the mouse in a frame. A dialog that is shown takes all input
// until it goes: nothing behind it acts on a key, the wheel or a click. A focused text
// field takes the keys only while it is drawn; its focus is kept, not honoured, on a view
// without it.

// Notes whether this frame shows a dialog; called once the frame has built its overlays.
void NoteModalShown();
// A dialog was shown in the previous frame and may still be: keys, the wheel and the
// program's own shortcuts act on nothing behind it.
bool ModalShown();
// The mouse acts on nothing behind the shown dialog either: widgets, handles, marks.
// The classic error dialogs keep the controls behind them as they always were (another
// tab can still be chosen under "Need to load both A and B images first").
bool MouseBehindModalBlocked();
// A text field holds the focus on the view that draws it: keys are typed into it.
bool TextFieldTakesKeys();
// Keys may act on the views: no dialog is shown and no drawn text field has the focus.
bool ViewKeysActive();
