#pragma once
// The two image tabs: load a picture into a slot, mirror and turn it, draw it into the
// canvas and grab the canvas on every mouse release; and the load-error dialog.

// The view of image tab `slot` (0 = "Image A", 1 = "Image B").
void ImageTabView(int slot);
// Asks for a file, then loads and fits it into the slot; a failure raises loadFailed.
void LoadSlotImage(int slot);
// The "Error" dialog shown while loadFailed is set.
void LoadErrorModal();
