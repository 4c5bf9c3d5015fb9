#include "support/tracing_band.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/image.h"

void ShowBlankBlendView(TAppDriver& driver) {
  for (auto& image : app.images) image = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
  for (auto& grab : app.canvasGrabs) grab = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  testing::internal::CaptureStdout();
  driver.SelectTab(2);
  testing::internal::GetCapturedStdout();
}
