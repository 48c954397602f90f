// Letterboxing, window points to the game area, and the camera projection the drawing uses
// agreeing with the one presses go through.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/Layout.h"
#include "platform/sdl/Quad.h"
#include "sdl/WindowTestSupport.h"

namespace {

using platform::Viewport;

TEST(Letterbox, KeepsNineBySixteenCentredInAnyWindow) {
  struct Case {
    int w, h;
    Viewport want;
  } cases[] = {
      {540, 960, {0, 0, 540, 960}},       // the default window, no bars
      {1080, 1920, {0, 0, 1080, 1920}},   // the same on a high-density screen
      {1000, 960, {230, 0, 540, 960}},    // too wide: bars left and right
      {540, 1200, {0, 120, 540, 960}},    // too tall: bars above and below
      {1920, 1080, {656, 0, 608, 1080}},  // a landscape monitor in fullscreen
      {541, 960, {0, 0, 540, 960}},       // one spare column stays a bar, never a stretch
      {9, 16, {0, 0, 9, 16}},
      {1, 1, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(platform::letterbox(c.w, c.h), c.want);
  }
}

TEST(Letterbox, NoAreaForAnEmptyWindow) {
  EXPECT_TRUE(platform::letterbox(0, 960).empty());
  EXPECT_TRUE(platform::letterbox(540, 0).empty());
  EXPECT_TRUE(platform::letterbox(-5, -5).empty());
}

TEST(WindowToGame, FlipsToBottomLeftAndScalesForHighDensity) {
  Viewport area = platform::letterbox(1080, 1920);  // drawable of a 540 x 960 window at 2x
  auto top = platform::windowToGame(0, 0, 2, 2, area);
  EXPECT_TRUE(top.inside);
  EXPECT_FLOAT_EQ(top.x, 0);
  EXPECT_FLOAT_EQ(top.y, 1920);
  auto mid = platform::windowToGame(270, 480, 2, 2, area);
  EXPECT_FLOAT_EQ(mid.x, 540);
  EXPECT_FLOAT_EQ(mid.y, 960);
  EXPECT_FALSE(platform::windowToGame(540, 100, 2, 2, area).inside);  // the right edge is outside
  EXPECT_FALSE(platform::windowToGame(-1, 100, 2, 2, area).inside);
}

TEST(WindowToGame, PointsInTheBarsAreOutside) {
  Viewport area = platform::letterbox(1000, 960);
  EXPECT_FALSE(platform::windowToGame(100, 480, 1, 1, area).inside);
  EXPECT_FALSE(platform::windowToGame(900, 480, 1, 1, area).inside);
  auto g = platform::windowToGame(230, 960 - 1, 1, 1, area);
  EXPECT_TRUE(g.inside);
  EXPECT_FLOAT_EQ(g.x, 0);
  EXPECT_FLOAT_EQ(g.y, 1);
}

// What is drawn at a world point must be what a press there reaches: the drawing's projection
// and the engine's camera mapping must agree, letterbox and high density included.
TEST(Projection, DrawnPointsPressBackToTheSameWorldPoint) {
  const float scale = 2;  // drawable pixels per window unit
  Viewport area = platform::letterbox(2000, 1920);
  ASSERT_EQ(area, (Viewport{460, 0, 1080, 1920}));
  windowtest::MiniWorld mw("Cam", windowtest::cameraScene(1.5f, -2.0f, 7.0f), area.w, area.h);
  engine::Camera* cam = mw.w().mainCamera();
  ASSERT_NE(cam, nullptr);
  platform::Projection proj{cam->view(area.w, area.h), area};

  const engine::Vec2 points[] = {
      {1.5f, -2.0f}, {0, 0}, {-2.4f, 4.9f}, {5.2f, -8.9f}, {1.5f + 3.9f, -2.0f + 6.9f}};
  for (auto p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    platform::ScreenPoint s = proj.toScreen(p.x, p.y);
    auto g = platform::windowToGame(s.x / scale, s.y / scale, scale, scale, area);
    ASSERT_TRUE(g.inside);
    engine::Vec3 back = cam->screenToWorld(g.x, g.y);
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
  }
  // The camera's edges are the area's edges.
  platform::ScreenPoint corner = proj.toScreen(1.5f - cam->halfWidth(), -2.0f + 7.0f);
  EXPECT_NEAR(corner.x, area.x, 1e-3);
  EXPECT_NEAR(corner.y, area.y, 1e-3);
  platform::ScreenPoint far = proj.toScreen(1.5f + cam->halfWidth(), -2.0f - 7.0f);
  EXPECT_NEAR(far.x, area.x + area.w, 1e-3);
  EXPECT_NEAR(far.y, area.y + area.h, 1e-3);
}

// 160 pixels a unit, origin at the area's centre.
platform::Projection testProjection() { return {{0, 0, 5, 900, 1600}, {0, 0, 900, 1600}}; }

void expectCorner(const platform::QuadCorner& c, float x, float y, float u, float v) {
  EXPECT_NEAR(c.p.x, x, 1e-3);
  EXPECT_NEAR(c.p.y, y, 1e-3);
  EXPECT_FLOAT_EQ(c.u, u);
  EXPECT_FLOAT_EQ(c.v, v);
}

TEST(PlaceQuad, PlacesScalesAndTurnsCounterClockwise) {
  platform::Placement pl;
  pl.x = 1;
  pl.y = 1;
  pl.width = 1;
  pl.height = 0.5f;
  {
    SCOPED_TRACE("plain");
    auto q = platform::placeQuad(testProjection(), pl);
    expectCorner(q[0], 530, 600, 0, 0);
    expectCorner(q[1], 690, 600, 1, 0);
    expectCorner(q[2], 690, 680, 1, 1);
    expectCorner(q[3], 530, 680, 0, 1);
  }
  {
    SCOPED_TRACE("turned 90 degrees: the image's top edge now faces left");
    pl.rotation = 90;
    auto q = platform::placeQuad(testProjection(), pl);
    expectCorner(q[0], 570, 720, 0, 0);  // world (0.75, 0.5)
    expectCorner(q[1], 570, 560, 1, 0);  // world (0.75, 1.5)
    pl.rotation = 0;
  }
  {
    SCOPED_TRACE("scaled 2 x 3");
    pl.scaleX = 2;
    pl.scaleY = 3;
    auto q = platform::placeQuad(testProjection(), pl);
    expectCorner(q[0], 450, 520, 0, 0);
    expectCorner(q[2], 770, 760, 1, 1);
  }
}

TEST(PlaceQuad, FlipsAndNegativeScaleMirrorTheImage) {
  platform::Placement pl;
  pl.width = 1;
  pl.height = 1;
  auto plain = platform::placeQuad(testProjection(), pl);
  pl.flipX = true;
  auto flipped = platform::placeQuad(testProjection(), pl);
  // Same place, the image read right to left.
  expectCorner(flipped[0], plain[0].p.x, plain[0].p.y, 1, 0);
  expectCorner(flipped[1], plain[1].p.x, plain[1].p.y, 0, 0);
  pl.flipX = false;
  pl.scaleX = -1;
  auto mirrored = platform::placeQuad(testProjection(), pl);
  // The image's left edge now lies on the right.
  expectCorner(mirrored[0], plain[1].p.x, plain[1].p.y, 0, 0);
  pl.scaleX = 1;
  pl.flipY = true;
  auto upside = platform::placeQuad(testProjection(), pl);
  expectCorner(upside[0], plain[0].p.x, plain[0].p.y, 0, 1);
  pl.flipY = false;
  pl.scaleY = -1;
  auto mirroredY = platform::placeQuad(testProjection(), pl);
  expectCorner(mirroredY[0], plain[3].p.x, plain[3].p.y, 0, 0);
}

TEST(PlaceQuad, AnchorPutsThePositionOnAnEdge) {
  platform::Placement pl;
  pl.x = -1;
  pl.width = 2;
  pl.height = 1;
  pl.anchorX = -0.5f;  // left-aligned text starts at its position
  auto q = platform::placeQuad(testProjection(), pl);
  EXPECT_NEAR(q[0].p.x, testProjection().toScreen(-1, 0).x, 1e-3);
  pl.anchorX = 0.5f;
  q = platform::placeQuad(testProjection(), pl);
  EXPECT_NEAR(q[1].p.x, testProjection().toScreen(-1, 0).x, 1e-3);
}

TEST(QuadTouches, SkipsOnlyWhatLiesWhollyOutside) {
  platform::Placement pl;
  pl.width = 1;
  pl.height = 1;
  Viewport area{0, 0, 900, 1600};
  EXPECT_TRUE(platform::quadTouches(platform::placeQuad(testProjection(), pl), area));
  pl.x = -3.4f;  // the area's left edge is at x = -2.8125; the square reaches -2.9
  EXPECT_FALSE(platform::quadTouches(platform::placeQuad(testProjection(), pl), area));
  pl.rotation = 45;  // turned, its corner reaches -2.69
  EXPECT_TRUE(platform::quadTouches(platform::placeQuad(testProjection(), pl), area));
}

TEST(ChannelByte, ClampsAndRounds) {
  struct Case {
    float in;
    int want;
  } cases[] = {{0, 0},     {1, 255}, {0.5f, 128}, {254 / 255.0f, 254}, {70 / 255.0f, 70},
               {-0.5f, 0}, {3, 255}, {NAN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(platform::channelByte(c.in), c.want);
  }
}

}  // namespace
