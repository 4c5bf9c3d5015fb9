#pragma once
// The "Keys" help: every key and mouse action of the program, one line each, opened by
// F1 or "?" and closed by its "Ok" button, Escape or F1 again.

// Opens or closes the help on F1 or "?", and closes it on Escape. Keys do nothing while
// a drawn text field has the focus (they are being typed into it) or another dialog is
// shown.
void HandleHelpKeys();
// The dialog, built every frame while the help is open.
void KeysHelpModal();
