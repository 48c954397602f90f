// The window stops the game in the background, and a click brings it back whatever order the
// window manager delivers the click and the focus in.
#include <gtest/gtest.h>

#include "platform/sdl/Focus.h"

TEST(WindowFocus, AClickOnTheWindowCountsWhetherTheFocusComesBeforeOrAfterIt) {
  platform::Focus clickFirst;
  clickFirst.lost();
  EXPECT_TRUE(clickFirst.inBackground());
  clickFirst.clicked();  // the press is handled now, not swallowed
  EXPECT_FALSE(clickFirst.inBackground());
  clickFirst.gained();
  EXPECT_FALSE(clickFirst.inBackground());

  platform::Focus focusFirst;
  focusFirst.lost();
  focusFirst.gained();
  EXPECT_FALSE(focusFirst.inBackground());

  platform::Focus minimised;
  minimised.minimised();
  minimised.gained();
  EXPECT_TRUE(minimised.inBackground()) << "focus alone does not restore a minimised window";
  minimised.restored();
  EXPECT_FALSE(minimised.inBackground());
}
