#pragma once
// Pieces shared by the button-like widgets (widgets.cpp, buttons.cpp,
// image_buttons.cpp); not part of the toolkit's public interface.
#include <string>

// A caption centred in the box, in textColor.
void GuiDrawCentredCaption(const std::string& text, int x, int y, int w, int h);
// On a click over the button flips `state` (0 -> 1, anything else -> 0) unless
// blocked; returns 1 for the click whether or not it was blocked.
int GuiToggleOnClick(bool hovered, int& state);
// The toggle look: a secondaryColor frame and a fill showing the state (on), else
// the hover, else rest.
void GuiDrawToggleFace(int x, int y, int w, int h, int state, bool hovered);
