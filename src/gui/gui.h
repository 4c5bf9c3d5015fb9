#pragma once
// The whole toolkit.
#include "gui/buttons.h"
#include "gui/dropdown.h"
#include "gui/frame.h"
#include "gui/image_buttons.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/modal.h"
#include "gui/scrollview.h"
#include "gui/slider.h"
#include "gui/state.h"
#include "gui/text_input.h"
#include "gui/widgets.h"
