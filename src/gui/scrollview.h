#pragma once
// A band of fixed height whose content may be taller: drawn shifted by its offset and
// clipped to the band, with a draggable scrollbar and wheel scrolling. Per-id state
// lives in gui.scrollOffsets.
#include <string>

void GuiScrollviewBegin(const std::string& id, int height);
void GuiScrollviewEnd();
