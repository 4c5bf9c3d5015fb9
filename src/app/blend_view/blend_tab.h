#pragma once
// The "Blend" tab: both rectified pictures with their mix (slider and six letter keys)
// and the mark tools; or, while a slot has no picture, a dialog sending the user back.

// tabAtFrameStart is the tab shown before this frame's tab bar ran: anything else
// than the Blend tab means this frame starts a visit.
void BlendTabView(int tabAtFrameStart);
