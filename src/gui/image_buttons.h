#pragma once
// Buttons that show an icon, fitted with a 2-pixel margin, at the left (0), in the
// middle (1) or at the right (2), optionally with a label.
#include <memory>
#include <string>

#include "platform/image.h"

int GuiImageButton(const std::shared_ptr<TImage>& image, int height, const std::string& label,
                   int placement, int useSecondary, int cols);
int GuiImageToggle(const std::shared_ptr<TImage>& image, int& state, int height,
                   const std::string& label, int placement, int cols);
