// The window's first size grows with the display's density and fits the screen; it is never
// smaller than the size at which the game's words can be read.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/WindowSize.h"

TEST(WindowSize, TheDisplaysScaleInWholeAndHalfSteps) {
  struct Case {
    float dpi;
    int height;
    float scale;
  } cases[] = {{96, 1080, 1}, {144, 1080, 1.5f}, {192, 2160, 2}, {0, 2160, 2},    {0, 1080, 1},
               {0, 1440, 1},  {-5, 2880, 2.5f},  {NAN, 4320, 4}, {1000, 2160, 4}, {50, 768, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.height) + " high");
    EXPECT_FLOAT_EQ(platform::displayScale(c.dpi, c.height), c.scale);
  }
}

TEST(WindowSize, FirstSizeScalesFitsTheScreenKeepsItsShapeAndStaysReadable) {
  auto size = platform::firstWindowSize(540, 960, 2, 3840, 2100);
  EXPECT_EQ(size.w, 1080);
  EXPECT_EQ(size.h, 1920);
  size = platform::firstWindowSize(540, 960, 2, 1920, 1040);  // too tall: shrunk to fit
  EXPECT_LE(size.h, 1040);
  EXPECT_NEAR(static_cast<double>(size.w) / size.h, 540.0 / 960.0, 0.01);
  size = platform::firstWindowSize(540, 960, 1, 0, 0);  // a screen that says nothing
  EXPECT_EQ(size.w, 540);
  EXPECT_EQ(size.h, 960);
  size = platform::firstWindowSize(90, 160, 1, 1920, 1080);
  EXPECT_EQ(size.w, platform::kMinWindowW);
  EXPECT_EQ(size.h, platform::kMinWindowH);
}
