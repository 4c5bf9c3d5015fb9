#pragma once
// The widget gallery: every widget of the toolkit at work in one window. It is the
// toolkit's living documentation (read gallery.cpp top to bottom to see how each
// widget is called) and the fixture of the screenshot tests, which run GalleryFrame
// in-process with scripted input on the real GL backend.
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

// The input of one frame, sampled by the caller (the program from the window, a test
// from its script).
struct TGalleryInput {
  int mouseX = 0;
  int mouseY = 0;
  int mouseDown = 0;
  int wheel = 0;
};

// The id of the scrollview holding the long list; its state is
// gui.scrollOffsets[kGalleryListId].
inline const std::string kGalleryListId = "gallery.list";

// Where the gallery puts its scrollview band, in window pixels.
struct TGalleryBand {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Everything the gallery's widgets bind to. An immediate-mode toolkit keeps no widget
// objects: the caller owns each value and hands it to the widget every frame.
struct TGalleryState {
  TGalleryState();

  int tab = 0;
  int checkbox = 1;
  std::vector<std::string> dropdownOptions{"Red", "Green", "Blue", "Amber"};
  int dropdownSelected = 0;
  std::string text = "Type here";
  float slider = 40.0f;
  int toggle = 0;
  int imageToggle = 1;
  std::vector<std::string> listItems;
  int listSelected = 2;
  int modalOpen = 0;
  std::string lastAction = "none yet";
  std::shared_ptr<TImage> icon;
  TGalleryBand listBand;  // filled in by every frame
};

// A small icon drawn in code (an orange diamond with a light rim on transparency).
std::shared_ptr<TImage> MakeGalleryIcon();

// One frame of the gallery between GuiBegin and GuiEnd, in a 1024 x 768 window.
void GalleryFrame(TGalleryState& state, const TGalleryInput& input);
