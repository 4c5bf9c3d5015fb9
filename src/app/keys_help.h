#pragma once
// The "Keys" help: every key and mouse action of the program, one line each, opened by
// F1 or "?" and closed by its "Ok" button, Escape or F1 again.

// Opens or closes the help on F1 or "?", and closes it on Escape. Keys do nothing while
// a text field has the focus: they are being typed into it.
void HandleHelpKeys();
// The dialog, built every frame while the help is open.
void KeysHelpModal();
// True when keys may act on the views: no text field has the focus and the help is closed.
bool ViewKeysActive();
