/*
 * Checks how a drawable's size becomes a thread count for software OpenGL, and how long that count
 * stays in LP_NUM_THREADS. The variable belongs to the whole process, so the second test clears it
 * before and after itself. The last test sorts renderer names into software and hardware.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/SoftwareThreads.h"

namespace {

TEST(SoftwareThreads, TheCountFollowsTheDrawablesPixels) {
  struct Case {
    int w, h, threads;
  } cases[] = {
      {540, 960, 0},    // the window as it opens
      {1000, 1000, 0},  // a million pixels are still drawn on the drawing thread
      {1000, 1001, 1},  // one more
      {1080, 1920, 2},  // a full-HD portrait screen
      {2160, 3840, 8},  // 4K: eight at most
      {0, 960, 0},      // nothing to draw yet
      {-5, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::softwareThreadsFor(c.w, c.h), c.threads) << c.w << "x" << c.h;
}

TEST(SoftwareThreads, AUsersSettingStandsAndOursIsTakenAwayOnceTheContextIsMade) {
  unsetenv("LP_NUM_THREADS");
  {
    platform::SoftwareThreads ours(1080, 1920);
    EXPECT_EQ(ours.chosen(), 2);
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "2");
  }
  EXPECT_EQ(std::getenv("LP_NUM_THREADS"), nullptr) << "no program started later inherits it";

  setenv("LP_NUM_THREADS", "5", 1);
  {
    platform::SoftwareThreads theirs(540, 960);
    EXPECT_EQ(theirs.chosen(), -1);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5");
  }
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "5") << "the user's own setting is left as it was";
  unsetenv("LP_NUM_THREADS");
}

TEST(SoftwareThreads, MesasSoftwareRasterisersAreToldApartByName) {
  EXPECT_TRUE(platform::softwareGl("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(platform::softwareGl("softpipe"));
  // The hardware driver's name contains LLVM too, so a match on that word would take this card for
  // a software rasteriser.
  EXPECT_FALSE(platform::softwareGl("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
  EXPECT_FALSE(platform::softwareGl(""));
}

}  // namespace
