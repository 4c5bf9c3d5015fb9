#pragma once
// Modal dialogs (content recorded, then replayed over a dimmed window by GuiEnd) and
// toasts (a coloured bar that retires itself after its duration).
#include <string>

void GuiModalBegin(const std::string& title, int width, int height);
void GuiModalEnd();
void GuiDrawModal();
void GuiShowToast(const std::string& text, int r, int g, int b, int durationMs, int alignTop);
void GuiDrawToast();
