// The ad video's layout and countdown, and what Esc presses.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/BackKey.h"
#include "platform/sdl/VideoLayout.h"
#include "sdl/WindowTestSupport.h"

namespace {

TEST(RewardCountdown, CountsWholeSecondsDownToTheReward) {
  // Time left is rounded up, so a number stays for its whole second: 0.5 of 5 leaves 4.5 and shows
  // 5, 4.99 leaves 0.01 and shows 1. Past the end, with no length or with NAN elapsed, the answer
  // is 0 and not a negative count.
  struct Case {
    double elapsed, length;
    int want;
  } cases[] = {{0, 5, 5}, {0.5, 5, 5}, {1.0, 5, 4}, {4.99, 5, 1},
               {5, 5, 0}, {7, 5, 0},   {0, 0, 0},   {NAN, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.elapsed) + " of " + std::to_string(c.length));
    EXPECT_EQ(platform::rewardCountdown(c.elapsed, c.length), c.want);
  }
  EXPECT_EQ(platform::rewardCountdownText(3), "Reward in 3");
  EXPECT_EQ(platform::rewardCountdownText(0), "Reward earned!");
  EXPECT_FLOAT_EQ(platform::videoProgress(2.5, 5), 0.5f);
  EXPECT_FLOAT_EQ(platform::videoProgress(9, 5), 1.0f);
  // A video without a length counts as played to the end; dividing 1 by 0 would give no usable
  // fraction.
  EXPECT_FLOAT_EQ(platform::videoProgress(1, 0), 1.0f);
}

TEST(VideoCloseButton, SitsTopRightInsideTheGameArea) {
  // The second and third areas do not start at the origin, so a button placed without adding the
  // area's x and y would fail. The third is also small enough to catch a fixed pixel size that
  // does not fit.
  for (platform::Viewport area : {platform::Viewport{0, 0, 540, 960}, platform::Viewport{230, 0, 540, 960},
                                  platform::Viewport{0, 120, 90, 160}}) {
    SCOPED_TRACE(std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.w));
    platform::RectF r = platform::videoCloseButton(area);
    EXPECT_GE(r.x, area.x + area.w / 2);
    EXPECT_LE(r.x + r.w, area.x + area.w);
    EXPECT_GE(r.y, area.y);
    EXPECT_LE(r.y + r.h, area.y + area.h / 4);
    EXPECT_TRUE(platform::videoCloseHit(area, r.x + r.w / 2, r.y + r.h / 2));
    EXPECT_FALSE(platform::videoCloseHit(area, area.x + area.w / 2.0f, area.y + area.h / 2.0f));
    EXPECT_FALSE(platform::videoCloseHit(area, area.x + 1.0f, area.y + 1.0f));
  }
}

// Takes presses, as a button does.
class PressCounter : public engine::Component {
 public:
  void onPress() override { ++presses; }
  int presses = 0;
};

engine::GameObject& button(engine::World& w, const std::string& name, engine::Vec3 at, engine::Vec2 offset) {
  auto& o = w.createObject(name);
  o.transform.setPosition(at);
  // Presses land on the collider, whose centre is the object's position plus this offset; the 1 by
  // 1 box reaches half a unit to each side of it.
  auto& box = o.addComponent<engine::BoxCollider2D>();
  box.offset = offset;
  box.size = {1, 1};
  o.addComponent<PressCounter>();
  return o;
}

// The names the game gives the window.
const std::vector<std::string> kBackButtons = {"ButtonBack", "ButtonHome"};
const std::string kQuitScene = "Splash";

platform::BackAction backAction(const engine::World& w) {
  return platform::backAction(w, kBackButtons, kQuitScene);
}

TEST(BackKey, PressesBackThenHomeButtonWhereTheyTakePresses) {
  windowtest::MiniWorld mw("Album", windowtest::cameraScene(0, 0, 7));
  auto& w = mw.w();
  auto& back = button(w, "ButtonBack", {2, 3, 0}, {1, 0.5f});
  auto& home = button(w, "ButtonHome", {-2, -3, 0}, {0, 0});
  // Something under the back button's position but off its collider must not take the press.
  button(w, "Decoy", {2, 3, 0}, {-1, 0});

  platform::BackAction a = backAction(w);
  ASSERT_EQ(a.kind, platform::BackAction::Kind::Press);
  EXPECT_EQ(a.object, "ButtonBack");
  // The point is the collider's centre, not the object's position: 2 + 1 = 3 and 3 + 0.5 = 3.5. At
  // (2, 3) the press would miss the box, which starts at x 2.5.
  EXPECT_FLOAT_EQ(a.point.x, 3);
  EXPECT_FLOAT_EQ(a.point.y, 3.5f);
  w.pointerDown(a.point);
  w.frame(0.02);
  EXPECT_EQ(w.lastPressTarget(), "ButtonBack");
  EXPECT_EQ(back.getComponent<PressCounter>()->presses, 1);

  // An inactive button is passed over, so the next name in the list gets the press.
  back.setActive(false);
  a = backAction(w);
  EXPECT_EQ(a.object, "ButtonHome");
  w.pointerDown(a.point);
  w.frame(0.02);
  EXPECT_EQ(home.getComponent<PressCounter>()->presses, 1);

  home.setActive(false);
  EXPECT_EQ(backAction(w).kind,
            platform::BackAction::Kind::None);  // not the menu: Esc does nothing
}

TEST(BackKey, QuitsFromTheMenuOnlyWithoutButtons) {
  windowtest::MiniWorld mw(kQuitScene, windowtest::cameraScene(0, 0, 5));
  EXPECT_EQ(backAction(mw.w()).kind, platform::BackAction::Kind::Quit);
  // Without names from the program, Esc neither presses nor quits.
  EXPECT_EQ(platform::backAction(mw.w(), {}, {}).kind, platform::BackAction::Kind::None);
  button(mw.w(), "ButtonBack", {0, 0, 0}, {0, 0});
  EXPECT_EQ(backAction(mw.w()).kind, platform::BackAction::Kind::Press);
  // ButtonBack is still in the scene but not among the names given, so it does not count and the
  // quit scene decides.
  EXPECT_EQ(platform::backAction(mw.w(), {"ButtonHome"}, kQuitScene).kind, platform::BackAction::Kind::Quit);
}

}  // namespace
