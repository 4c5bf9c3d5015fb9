#pragma once
// One frame of the whole user interface: the panel, the tab bar, the active tab's view,
// the load-error dialog when due, and the overlays.
void RunFrame();
