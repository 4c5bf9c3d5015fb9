#pragma once
// While tracing, the list of nets over the right of the Blend view ("List" in the band, or
// the key N): first the items joined to nothing, in the colour they are drawn in, so none
// is overlooked; then every net by name with its pins and vias. Hovering a line lights
// its net on both faces; a click selects it (so "Name" names it) and brings it into the
// middle of the view's free part, zoomed out as far as it needs to show whole. The wheel
// over the list, or the bar at its side, scrolls it; the view under it takes no clicks.

// The band's toggle, at the cursor of its row.
void NetListToggle();
// The key's toggle, while tracing.
void ToggleNetList();
// How much of the canvas's right side the list covers now: the view may be panned as far
// as to bring what lies under it out, at any zoom.
int NetListCoveredWidth();
// The shown list is under the pointer.
bool MouseOverNetList();
// The mouse on the list: scrolling, the line under the pointer, a click's jump. Before the
// view is drawn, so that a jump shows at once.
void NetListInput();
// The list, over the drawn view.
void DrawNetList();
