// Redrawing only what changed against drawing every frame whole: which pieces of two frames stay,
// the rectangles redrawn, the real game's menu and play drawn both ways on SDL's software
// renderer, and the check that keeps whole frames where the buffer does not hold the last one.
#ifdef VANTRY_TEST_DRAWING
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/Damage.h"
#include "platform/sdl/KeptFrame.h"
#include "platform/sdl/Layout.h"
#include "platform/sdl/SceneRenderer.h"
#include "sdl/Canvas.h"
#include "sdl/WindowTestSupport.h"
#include "support/TestGame.h"

namespace {

using platform::Painter;
using windowtest::Canvas;

TEST(ChangedPieces, TheLongestRunKeptInOrder) {
  struct Case {
    std::string last, now;  // one letter a piece
    int kept;               // pieces of each frame kept
  } cases[] = {
      {"abcd", "abcd", 4}, {"abcd", "abXd", 3}, {"abcd", "abXcd", 4},
      {"abcd", "acd", 3},  {"abcd", "bcda", 3}, {"", "ab", 0},
      {"ab", "", 0},       {"aaab", "abaa", 3}, {"abcabba", "cbabac", 4},
  };
  std::vector<int> trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last + " -> " + c.now);
    std::vector<char> keptNow, keptLast;
    ASSERT_TRUE(platform::keptInOrder(
        static_cast<int>(c.now.size()), static_cast<int>(c.last.size()),
        [&](int i, int j) { return c.now[static_cast<size_t>(i)] == c.last[static_cast<size_t>(j)]; }, 16,
        keptNow, keptLast, trace));
    // What is kept of each frame is the same pieces in the same order, as many as can be.
    std::string fromNow, fromLast;
    for (size_t i = 0; i < keptNow.size(); ++i)
      if (keptNow[i]) fromNow += c.now[i];
    for (size_t j = 0; j < keptLast.size(); ++j)
      if (keptLast[j]) fromLast += c.last[j];
    EXPECT_EQ(fromNow, fromLast);
    EXPECT_EQ(static_cast<int>(fromNow.size()), c.kept);
  }
  // Past the limit of changes the frame is not compared at all.
  std::vector<char> a, b;
  EXPECT_FALSE(platform::keptInOrder(
      8, 8, [](int, int) { return false; }, 15, a, b, trace));
  EXPECT_TRUE(platform::keptInOrder(
      8, 8, [](int, int) { return false; }, 16, a, b, trace));
}

TEST(ChangedPieces, RectanglesJoinedCoverAllAndOverlapNone) {
  const std::vector<std::vector<SDL_Rect>> cases = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}},   // overlapping: one
      {{0, 0, 10, 10}, {10, 0, 10, 10}},  // touching: two
      {{0, 0, 4, 4}, {100, 0, 4, 4}, {0, 100, 4, 4}, {100, 100, 4, 4}, {50, 50, 4, 4}, {52, 52, 1, 1}},
      {{0, 0, 0, 5}, {3, 3, -1, 2}},  // empty ones go
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    std::vector<SDL_Rect> rects = cases[c];
    platform::joinRects(rects, 4);
    EXPECT_LE(rects.size(), 4u);
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(SDL_HasIntersection(&rects[i], &rects[j]));
    for (const SDL_Rect& in : cases[c]) {
      if (in.w <= 0 || in.h <= 0) continue;
      // Every pixel of the input lies in one of the output's.
      int64_t covered = 0;
      for (const SDL_Rect& out : rects) {
        SDL_Rect both;
        if (SDL_IntersectRect(&in, &out, &both)) covered += int64_t{both.w} * both.h;
      }
      EXPECT_EQ(covered, int64_t{in.w} * in.h);
    }
  }
  std::vector<SDL_Rect> five = cases[2];
  platform::joinRects(five, 4);
  EXPECT_EQ(five.size(), 4u) << "the two close together are joined, the corners stay apart";
}

int differing(const Canvas& a, const Canvas& b) {
  int n = 0;
  const auto &pa = a.pixels(), &pb = b.pixels();
  for (size_t i = 0; i + 3 < pa.size(); i += 4) n += std::memcmp(&pa[i], &pb[i], 3) != 0;
  return n;
}

TEST(ChangedRedraw, MatchesWholeFramesThroughTheMenuAndPlay) {
  testing_support::TestGame g;
  windowtest::EnterMenu(g);
  constexpr int kW = 540, kH = 960;
  Canvas changed(kW, kH, Canvas::Kind::OpenGl), whole(kW, kH, Canvas::Kind::OpenGl);
  if (!changed.renderer() || !whole.renderer())
    GTEST_SKIP() << "no OpenGL without a display: " << SDL_GetError();
  auto quiet = [](const std::string&) {};
  platform::SceneRenderer a(changed.renderer(), quiet), b(whole.renderer(), quiet);
  const platform::Viewport area = platform::letterbox(kW, kH);
  int inPart = 0, unchanged = 0, frames = 0;
  auto frame = [&](const std::string& where) {
    a.draw(g.world(), area);
    Painter::Drawn d = a.painter().finishFrame(Painter::Redraw::Changed);
    b.draw(g.world(), area);
    b.painter().finishFrame(Painter::Redraw::Whole);
    changed.read();
    whole.read();
    ASSERT_EQ(differing(changed, whole), 0) << where << ", frame " << frames;
    inPart += !d.whole && d.pixels > 0;
    unchanged += !d.whole && d.pixels == 0;
    ++frames;
  };
  for (int i = 0; i < 90; ++i) {
    g.step(1);
    ASSERT_NO_FATAL_FAILURE(frame("menu"));
  }
  ASSERT_TRUE(g.load("Gameplay"));
  for (int i = 0; i < 240; ++i) {
    if (i % 40 == 20) g.press("BigEgg");
    g.step(1);
    ASSERT_NO_FATAL_FAILURE(frame("play"));
  }
  // Most frames were redrawn in part, so the comparison above is of that.
  EXPECT_GT(inPart, frames / 2) << unchanged << " unchanged";
}

SDL_Texture* oneColour(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue) {
  std::vector<Uint32> px(64, static_cast<Uint32>(red) | static_cast<Uint32>(green) << 8 |
                                 static_cast<Uint32>(blue) << 16 | 0xff000000u);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
  if (t) SDL_UpdateTexture(t, nullptr, px.data(), 8 * 4);
  return t;
}

TEST(ChangedRedraw, NothingWhenNothingChangedAndANewTextureIsNewWhereverItLives) {
  Canvas canvas(40, 40, Canvas::Kind::OpenGl);
  if (!canvas.renderer()) GTEST_SKIP() << "no OpenGL without a display: " << SDL_GetError();
  Painter painter(canvas.renderer());
  platform::Quad q;
  q[0] = {{10, 10}, 0, 0};
  q[1] = {{30, 10}, 1, 0};
  q[2] = {{30, 30}, 1, 1};
  q[3] = {{10, 30}, 0, 1};
  auto frame = [&](SDL_Texture* t) {
    painter.clear({0, 0, 0, 255});
    painter.quad(t, q, {255, 255, 255, 255}, false);
    return painter.finishFrame(Painter::Redraw::Changed);
  };
  SDL_Texture* red = oneColour(canvas.renderer(), 255, 0, 0);
  ASSERT_NE(red, nullptr);
  EXPECT_TRUE(frame(red).whole) << "no last frame";
  Painter::Drawn same = frame(red);
  EXPECT_FALSE(same.whole);
  EXPECT_EQ(same.pixels, 0);
  // SDL may put a new texture where the old one was, and does within a few tries: its pixels
  // are still new.
  const auto redAt = reinterpret_cast<uintptr_t>(red);
  SDL_DestroyTexture(red);
  SDL_Texture* blue = nullptr;
  for (int tries = 0; tries < 64; ++tries) {
    if (blue) SDL_DestroyTexture(blue);
    blue = oneColour(canvas.renderer(), 0, 0, 255);
    ASSERT_NE(blue, nullptr);
    if (reinterpret_cast<uintptr_t>(blue) == redAt) break;
  }
  SCOPED_TRACE(reinterpret_cast<uintptr_t>(blue) == redAt ? "at the old one's address" : "elsewhere");
  Painter::Drawn d = frame(blue);
  EXPECT_GT(d.pixels, 0);
  canvas.read();
  EXPECT_EQ(canvas.at(20, 20).b, 255);
  EXPECT_EQ(canvas.at(20, 20).r, 0);
  EXPECT_EQ(canvas.at(5, 5).b, 0);
  SDL_DestroyTexture(blue);
}

// What a present leaves in the buffer the next frame is drawn into.
enum class Present { Kept, Cleared, Previous, TwoBefore };

TEST(ChangedRedraw, OnlyWhereTheBufferIsSeenToKeepTheLastFrame) {
  struct Case {
    Present present;
    bool moving;  // false: every frame is the same, so no probe can tell
    bool trusted, failed;
  } cases[] = {
      {Present::Kept, true, true, false},      {Present::Kept, false, false, false},
      {Present::Cleared, true, false, true},   {Present::Previous, true, false, true},
      {Present::TwoBefore, true, false, true},
  };
  constexpr int kW = 90, kH = 160;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.present)) + (c.moving ? " moving" : " still"));
    Canvas target(kW, kH, Canvas::Kind::OpenGl), reference(kW, kH, Canvas::Kind::OpenGl);
    if (!target.renderer() || !reference.renderer())
      GTEST_SKIP() << "no OpenGL without a display: " << SDL_GetError();
    Painter painter(target.renderer()), full(reference.renderer());
    platform::KeptFrame kept;
    std::vector<SDL_Texture*> shown;  // what each present showed
    int inPart = 0;
    for (int f = 0; f < 80; ++f) {
      for (Painter* p : {&painter, &full}) {
        p->clear({0, 0, 0, 255});
        p->fill({40, 80, 120, 255}, {0, 0, kW, kH});
        const float x = c.moving ? static_cast<float>(f % 50) : 10.0f;
        p->rect({x, 20, 30, 30}, {250, 200, 0, 200});
      }
      kept.beforeDraw(target.renderer());
      Painter::Drawn d = painter.finishFrame(kept.kept() ? Painter::Redraw::Changed : Painter::Redraw::Whole);
      inPart += !d.whole;
      full.finishFrame(Painter::Redraw::Whole);
      target.read();
      reference.read();
      ASSERT_EQ(differing(target, reference), 0) << "frame " << f;
      kept.beforePresent(target.renderer());
      SDL_RenderPresent(target.renderer());
      // The buffer now holds what this kind of present leaves there.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(target.pixels().data()), kW,
                                                          kH, 32, kW * 4, SDL_PIXELFORMAT_RGBA32);
      shown.push_back(SDL_CreateTextureFromSurface(target.renderer(), s));
      SDL_FreeSurface(s);
      const size_t back = c.present == Present::Previous ? 2 : c.present == Present::TwoBefore ? 3 : 0;
      SDL_SetRenderDrawColor(target.renderer(), 0, 0, 0, 0);
      if (c.present == Present::Cleared || (back && shown.size() < back)) {
        SDL_RenderClear(target.renderer());
      } else if (back) {
        SDL_Texture* old = shown[shown.size() - back];
        SDL_SetTextureBlendMode(old, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(target.renderer(), old, nullptr, nullptr);
      }
    }
    for (SDL_Texture* t : shown) SDL_DestroyTexture(t);
    EXPECT_EQ(kept.kept(), c.trusted);
    EXPECT_EQ(kept.failed(), c.failed);
    if (c.trusted)
      EXPECT_GT(inPart, 40);
    else
      EXPECT_EQ(inPart, 0);
  }
}

}  // namespace
#endif
