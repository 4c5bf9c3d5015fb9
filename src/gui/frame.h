#pragma once
// The frame: GuiBegin stores the input and saves the drawing state, widgets draw
// through the wrappers below, GuiEnd draws the overlays (modal, dropdown list, toast)
// and restores the drawing state. While a modal's content is built the wrappers record
// TDrawCmds instead of drawing; GuiEnd replays them on top of the modal window.
#include <memory>
#include <string>

#include "gui/state.h"

void GuiBegin(int mouseX, int mouseY, int mouseDown, int mouseWheelDelta, int winWidth,
              int winHeight);
void GuiEnd();
void GuiSaveDrawState();
// Colour and alpha back to what GuiBegin saved; the blend mode is left alone.
void GuiRestoreColor();

void GuiSetColor(int r, int g, int b);
void GuiSetColor(const TGuiColor& color);
void GuiDrawRect(float x, float y, float width, float height);
void GuiQueueRect(float x, float y, float width, float height);
void GuiDrawText(const std::string& text, float x, float y);
void GuiDrawImageRect(const std::shared_ptr<TImage>& image, float x, float y, float width,
                      float height, int frame);

// Draws the recorded commands in order and empties the queue.
void GuiReplayModalQueue();

// The argument encodings of TDrawCmd.
std::string GuiEncodeInt(int value);
std::string GuiEncodeFloat(float value);
