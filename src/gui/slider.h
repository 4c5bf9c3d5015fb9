#pragma once
// Horizontal slider (follows the held button, captures nothing), progress bar and two
// float helpers.
#include <functional>

float GuiSlider(float& value, float minValue, float maxValue, std::function<void(float)> onChange,
                int cols);
void GuiProgressBar(float value, float minValue, float maxValue, int cols);
float GuiClamp(float value, float low, float high);
float GuiMapRange(float value, float toLow, float toHigh, float fromLow, float fromHigh);
