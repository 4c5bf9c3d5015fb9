/*
 * Brings the application to the Blend view ready for tracing tests, either by placing blank
 * pictures directly in the state or by loading a photo through the scripted dialogs. Standard
 * output is captured and dropped meanwhile.
 */
#include "support/tracing_band.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/image.h"
#include "platform/input.h"

void ShowBlankBlendView(TAppDriver& driver) {
  for (auto& image : app.images) image = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
  for (auto& grab : app.canvasGrabs) grab = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  testing::internal::CaptureStdout();
  driver.SelectTab(2);
  testing::internal::GetCapturedStdout();
}

void TraceOverPhoto(TAppDriver& driver, const std::string& path, const std::array<float, 8>& corners) {
  testing::internal::CaptureStdout();
  driver.LoadIntoCurrentSlot(path);
  driver.SelectTab(1);
  driver.LoadIntoCurrentSlot(path);
  driver.SelectTab(2);
  testing::internal::GetCapturedStdout();
  // Set after both loads, so nothing a load does to the handles can replace these.
  for (auto& slot : app.corners) slot = corners;
  // The key is only fed here; the frame below takes it in.
  FeedKeyPress('T');
  driver.Frame(300, 150, false);
}
