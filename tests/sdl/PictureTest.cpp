// Pictures as the window holds them: the size each is uploaded at for the camera and the window,
// the shrinking, what counts as opaque, and (on SDL's software renderer) what the scene renderer
// loads, lets go of and draws without blending.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "platform/sdl/Picture.h"
#include "platform/sdl/Quad.h"

namespace {

using platform::PixelSize;

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface surface(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGBA32) {
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), &SDL_FreeSurface);
}

void put(SDL_Surface* s, int x, int y, std::array<uint8_t, 4> rgba) {
  auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  for (int c = 0; c < s->format->BytesPerPixel; ++c) p[c] = rgba[static_cast<size_t>(c)];
}

std::array<int, 4> at(SDL_Surface* s, int x, int y) {
  auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(UploadSize, TheDrawnSizeWithItsMarginNeverAboveThePicturesOwn) {
  struct Case {
    PixelSize source;
    float drawnW, drawnH;
    PixelSize have, want;
  } cases[] = {
      {{1500, 1850}, 785, 968, {}, {982, 1211}},     // a background drawn at about half its size
      {{1500, 1850}, 1400, 1727, {}, {1500, 1850}},  // with the margin it would pass its own size
      {{400, 200}, 100, 10, {}, {125, 63}},          // the larger share wins, the shape stays
      {{400, 200}, -100, 50, {}, {125, 63}},         // mirrored draws are as large
      {{100, 100}, 0.01f, 0.01f, {}, {1, 1}},        // never below a pixel
      {{100, 100}, 30, 30, {20, 20}, {40, 40}},      // held too small: at least twice what it had
      {{100, 100}, 60, 60, {20, 20}, {75, 75}},      // or the margin over the draw, when larger
      {{0, 0}, 50, 50, {}, {0, 0}},                  // a picture of unknown size: its own
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::uploadSize(c.source, c.drawnW, c.drawnH, c.have), c.want)
        << c.source.w << "x" << c.source.h << " drawn " << c.drawnW << "x" << c.drawnH;
}

TEST(UploadServes, UntilTheDrawOutgrowsWhatIsHeld) {
  EXPECT_TRUE(platform::uploadServes({125, 125}, {200, 200}, 125, 125));
  EXPECT_TRUE(platform::uploadServes({125, 125}, {200, 200}, 125.4f, 60));  // rounding is no reason
  EXPECT_FALSE(platform::uploadServes({125, 125}, {200, 200}, 130, 130));   // the window grew
  EXPECT_TRUE(platform::uploadServes({200, 200}, {200, 200}, 900, 900));    // full size serves any draw
  EXPECT_FALSE(platform::uploadServes({}, {200, 200}, 10, 10));
}

TEST(ShrinkPicture, AveragesByCoverageSoEdgesKeepTheirColour) {
  Surface s = surface(4, 2);
  // Left half: opaque red beside see-through green (whose colour must not bleed in);
  // right half: two opaque pixels, white and black.
  for (int y = 0; y < 2; ++y) {
    put(s.get(), 0, y, {255, 0, 0, 255});
    put(s.get(), 1, y, {0, 255, 0, 0});
    put(s.get(), 2, y, {255, 255, 255, 255});
    put(s.get(), 3, y, {0, 0, 0, 255});
  }
  Surface out(platform::shrinkPicture(s.get(), 2, 1), &SDL_FreeSurface);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(at(out.get(), 0, 0), (std::array<int, 4>{255, 0, 0, 128}));
  EXPECT_EQ(at(out.get(), 1, 0), (std::array<int, 4>{128, 128, 128, 255}));

  // Three bytes a pixel in, four out, opaque; a shrink by a share that is not whole.
  Surface rgb = surface(3, 3, SDL_PIXELFORMAT_RGB24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) put(rgb.get(), x, y, {uint8_t(x == 1 ? 255 : 0), 0, 90, 0});
  Surface two(platform::shrinkPicture(rgb.get(), 2, 2), &SDL_FreeSurface);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->format->format, SDL_PIXELFORMAT_RGBA32);
  EXPECT_EQ(at(two.get(), 0, 0), (std::array<int, 4>{85, 0, 90, 255}));  // a third of the red column
  EXPECT_EQ(at(two.get(), 1, 1), (std::array<int, 4>{85, 0, 90, 255}));
  EXPECT_TRUE(platform::opaquePicture(two.get()));

  EXPECT_EQ(platform::shrinkPicture(s.get(), 8, 1), nullptr) << "growing is not shrinking";
}

// Rows shared by two output rows (a shrink by one and a half) count in both, each with its share;
// every source row differs, so a row taken for its neighbour shows.
TEST(ShrinkPicture, RowsAtTheEdgesOfTwoOutputRowsCountInBoth) {
  for (Uint32 format : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_RGBA32}) {
    Surface s = surface(2, 6, format);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 2; ++x) put(s.get(), x, y, {uint8_t(30 * y), uint8_t(x * 200), 7, 255});
    Surface out(platform::shrinkPicture(s.get(), 1, 4), &SDL_FreeSurface);
    ASSERT_NE(out, nullptr);
    const int want[] = {10, 50, 100, 140};
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(at(out.get(), 0, y), (std::array<int, 4>{want[y], 100, 7, 255}))
          << "row " << y << " format " << format;
  }
}

class PictureFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantry-pictures-" + std::to_string(getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string save(const std::string& name, SDL_Surface* s) {
    std::string file = (dir / name).string();
    EXPECT_EQ(IMG_SavePNG(s, file.c_str()), 0) << IMG_GetError();
    return file;
  }
};

TEST_F(PictureFiles, DecodeTellsOpaqueAndOneColouredPicturesAndShrinksOnAsk) {
  Surface black = surface(40, 20, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(black.get(), nullptr, SDL_MapRGB(black->format, 0, 0, 0));
  Surface spotted = surface(40, 20);
  SDL_FillRect(spotted.get(), nullptr, SDL_MapRGBA(spotted->format, 10, 20, 30, 255));
  put(spotted.get(), 5, 5, {10, 20, 30, 254});  // one pixel not quite opaque

  platform::DecodedPicture b = platform::decodePicture(save("black.png", black.get()), {10, 5});
  ASSERT_NE(b.surface, nullptr) << b.error;
  EXPECT_EQ(b.source, (PixelSize{40, 20}));
  EXPECT_EQ((PixelSize{b.surface->w, b.surface->h}), (PixelSize{10, 5}));
  EXPECT_TRUE(b.opaque);
  EXPECT_TRUE(b.uniform);
  EXPECT_EQ(b.colour.r + b.colour.g + b.colour.b, 0);
  SDL_FreeSurface(b.surface);

  platform::DecodedPicture s = platform::decodePicture(save("spotted.png", spotted.get()), {});
  ASSERT_NE(s.surface, nullptr) << s.error;
  EXPECT_EQ((PixelSize{s.surface->w, s.surface->h}), (PixelSize{40, 20})) << "no size asked: its own";
  EXPECT_FALSE(s.opaque);
  EXPECT_FALSE(s.uniform);
  SDL_FreeSurface(s.surface);

  platform::DecodedPicture none = platform::decodePicture((dir / "missing.png").string(), {});
  EXPECT_EQ(none.surface, nullptr);
  EXPECT_FALSE(none.error.empty());
}

// A decode asked to stop (the run or the scene is over) gives up and holds nothing; one not
// asked goes on as before.
TEST_F(PictureFiles, GivesUpOnceStopped) {
  Surface big = surface(64, 32);
  SDL_FillRect(big.get(), nullptr, SDL_MapRGBA(big->format, 10, 20, 30, 200));
  const std::string file = save("big.png", big.get());
  const std::atomic<bool> stopped{true}, going{false};
  platform::DecodedPicture d = platform::decodePicture(file, {16, 8}, {}, &stopped);
  EXPECT_EQ(d.surface, nullptr);
  EXPECT_EQ(d.error, "given up");
  EXPECT_EQ(platform::shrinkPicture(big.get(), 16, 8, &stopped), nullptr);
  platform::DecodedPicture g = platform::decodePicture(file, {16, 8}, {}, &going);
  ASSERT_NE(g.surface, nullptr) << g.error;
  EXPECT_EQ((PixelSize{g.surface->w, g.surface->h}), (PixelSize{16, 8}));
  SDL_FreeSurface(g.surface);
}

TEST(QuadCovers, OnlyWhatSpansTheWholeArea) {
  platform::Viewport v{10, 20, 90, 160};
  auto box = [](float x0, float y0, float x1, float y1) {
    platform::Quad q;
    q[0].p = {x0, y0};
    q[1].p = {x1, y0};
    q[2].p = {x1, y1};
    q[3].p = {x0, y1};
    return q;
  };
  EXPECT_TRUE(platform::quadCovers(box(10, 20, 100, 180), v));   // edge to edge
  EXPECT_TRUE(platform::quadCovers(box(100, 180, 10, 20), v));   // wound the other way
  EXPECT_FALSE(platform::quadCovers(box(11, 20, 100, 180), v));  // a column short
  EXPECT_FALSE(platform::quadCovers(box(10, 20, 10, 180), v));   // squashed to a line
  // Turned by 45 degrees about the centre: large enough to hold the corners, or not.
  auto diamond = [](float r) {
    platform::Quad q;
    q[0].p = {55, 100 - r};
    q[1].p = {55 + r, 100};
    q[2].p = {55, 100 + r};
    q[3].p = {55 - r, 100};
    return q;
  };
  EXPECT_TRUE(platform::quadCovers(diamond(126), v));
  EXPECT_FALSE(platform::quadCovers(diamond(120), v));
}

}  // namespace

#ifdef VANTRY_TEST_DRAWING
#include "platform/sdl/SceneRenderer.h"
#include "sdl/WindowTestSupport.h"

namespace {

// 90 x 160 pixels over a camera of half-height 0.8: 100 pixels a unit, so a picture of N pixels
// at scale 1 covers N screen pixels.
std::string sprite(const std::string& name, const std::string& picture, const std::string& layer, float scale,
                   const std::string& colour = "[255, 255, 255, 255]") {
  return R"({"name": ")" + name + R"(", "position": [0, 0, 0], "scale": [)" + std::to_string(scale) + ", " +
         std::to_string(scale) +
         R"(, 1], "components": [{"type": "SpriteRenderer", "settings": {"sprite": "Sprites/Test/)" +
         picture + R"(", "sortingLayer": ")" + layer + R"(", "color": )" + colour + "}}]}";
}

std::string scene(const std::vector<std::string>& objects) {
  return windowtest::sceneWithCamera(objects, "[0, 0, 255, 255]");
}

// Pictures of 200 x 200: "Red" and "Green" opaque, "Ghost" half see-through; "Black" one colour.
void pictures(const std::string& dir) {
  std::filesystem::create_directories(dir + "/Sprites/Test");
  auto save = [&](const std::string& name, SDL_Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    SDL_Rect dot{0, 0, 2, 2};  // so that only the black one is of one colour
    if (name != "Black") SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, c.r, c.g, 90, c.a));
    IMG_SavePNG(s, (dir + "/Sprites/Test/" + name + ".png").c_str());
    SDL_FreeSurface(s);
  };
  save("Red", {255, 0, 0, 255});
  save("Green", {0, 255, 0, 255});
  save("Ghost", {255, 255, 255, 128});
  save("Black", {0, 0, 0, 255});
  std::ofstream(dir + "/sorting_layers.json") << R"({"layers": ["Default", "Back", "Front"]})";
}

struct SoftwareCanvas {
  Surface target = surface(180, 320);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
  SoftwareCanvas() { SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND); }
  ~SoftwareCanvas() { SDL_DestroyRenderer(renderer); }
  std::array<int, 4> pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGBA32, p.data(), 4);
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST(HeldPictures, AtTheSizeTheyAreDrawnAtAndLargerWhenTheWindowGrows) {
  SoftwareCanvas canvas;
  windowtest::MiniWorld mw("Draw", scene({sprite("Ghost", "Ghost", "Front", 0.6f)}), 90, 160, pictures);
  platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
  const std::string file = mw.dir + "/Sprites/Test/Ghost.png";
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.heldSize(file), (PixelSize{150, 150})) << "120 pixels on screen and a quarter more";
  EXPECT_EQ(r.stats().textureBytes, size_t{150 * 150 * 4});
  // Twice the window: the picture is drawn at 240 pixels, more than its own 200.
  r.draw(mw.w(), {0, 0, 180, 320});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.heldSize(file), (PixelSize{200, 200}));
  EXPECT_EQ(r.stats().uploads, 2u);
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.stats().uploads, 2u) << "a smaller window keeps what is held";
}

TEST(HeldPictures, ASceneChangeLetsGoOfWhatTheNewSceneDoesNotDraw) {
  SoftwareCanvas canvas;
  windowtest::MiniWorld mw(
      "A", scene({sprite("Shared", "Ghost", "Front", 0.3f), sprite("Only", "Red", "Back", 0.3f)}), 90, 160,
      pictures);
  mw.write("scenes/B.json",
           scene({sprite("Shared", "Ghost", "Front", 0.3f), sprite("New", "Green", "Back", 0.3f)}));
  platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.stats().textures, 2u);
  mw.w().loadSceneNow("B");
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.heldSize(mw.dir + "/Sprites/Test/Red.png"), PixelSize{});
  EXPECT_NE(r.heldSize(mw.dir + "/Sprites/Test/Ghost.png"), PixelSize{});
  EXPECT_NE(r.heldSize(mw.dir + "/Sprites/Test/Green.png"), PixelSize{});
  EXPECT_EQ(r.stats().textures, 2u);
  EXPECT_EQ(r.stats().uploads, 3u) << "the picture both scenes show stays loaded";
}

TEST(HeldPictures, WhatAnOpaqueCoverHidesIsNeitherDrawnNorLoaded) {
  struct Case {
    const char* cover;
    const char* colour;
    bool hides;
    std::array<int, 4> centre;
  } cases[] = {
      {"Green", "[255, 255, 255, 255]", true, {0, 255, 0, 255}},
      {"Black", "[255, 255, 255, 255]", true, {0, 0, 0, 255}},       // the fade panel: only the clear
      {"Green", "[255, 255, 255, 128]", false, {128, 128, 0, 255}},  // fading: red shows through
      {"Ghost", "[255, 255, 255, 255]", false, {255, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cover) + " " + c.colour);
    SoftwareCanvas canvas;
    // The cover spans 2 x 2 units, more than the 0.9 x 1.6 units in view.
    windowtest::MiniWorld mw(
        "Draw",
        scene({sprite("Cover", c.cover, "Front", 1.0f, c.colour), sprite("Behind", "Red", "Back", 0.3f)}), 90,
        160, pictures);
    platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
    r.draw(mw.w(), {0, 0, 90, 160});
    r.painter().finishFrame(platform::Painter::Redraw::Whole);
    EXPECT_EQ(r.heldSize(mw.dir + "/Sprites/Test/Red.png") == PixelSize{}, c.hides);
    EXPECT_EQ(r.stats().hidden, c.hides ? 1u : 0u);
    std::array<int, 4> got = canvas.pixel(45, 80);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.centre[i], 3) << "channel " << i;
  }
}

// The picture a cover hides (a background behind the fade panel) is decoded meanwhile; once the
// cover goes it is held and drawn exactly as one that was never hidden.
TEST(HeldPictures, WhatACoverHidesIsDecodedMeanwhileAndHeldAsIfNeverHidden) {
  auto drawn = [](bool covered) {
    SoftwareCanvas canvas;
    std::vector<std::string> objects{sprite("Behind", "Red", "Back", 1.0f)};
    if (covered) objects.push_back(sprite("Cover", "Black", "Front", 1.0f));
    windowtest::MiniWorld mw("Draw", scene(objects), 90, 160, pictures);
    platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
    r.draw(mw.w(), {0, 0, 90, 160});
    r.painter().finishFrame(platform::Painter::Redraw::Whole);
    if (covered) {
      EXPECT_EQ(r.heldSize(mw.dir + "/Sprites/Test/Red.png"), PixelSize{})
          << "nothing behind the cover is held";
      mw.w().find("Cover")->setActive(false);
      r.draw(mw.w(), {0, 0, 90, 160});
      r.painter().finishFrame(platform::Painter::Redraw::Whole);
    }
    return std::make_tuple(r.heldSize(mw.dir + "/Sprites/Test/Red.png"), canvas.pixel(45, 80),
                           r.stats().decodedAhead);
  };
  auto [shownSize, shownPixel, shownAhead] = drawn(false);
  auto [afterSize, afterPixel, afterAhead] = drawn(true);
  EXPECT_EQ(shownAhead, 0u);
  EXPECT_EQ(afterAhead, 1u);
  EXPECT_EQ(afterSize, shownSize);
  EXPECT_EQ(afterPixel, shownPixel);
  EXPECT_NEAR(afterPixel[0], 255, 3);
}

// Behind the fade panel the whole scene that shows once it goes is decoded meanwhile: the background
// and what stands in front of it; what the background itself hides is left for later.
TEST(HeldPictures, WhatShowsOnceTheCoverGoesIsDecodedMeanwhileAndNothingTheBackgroundHides) {
  SoftwareCanvas canvas;
  windowtest::MiniWorld mw(
      "Draw",
      scene({sprite("Hidden", "Ghost", "Default", 0.3f), sprite("Background", "Red", "Back", 1.0f),
             sprite("Front", "Ghost", "Back", 0.3f), sprite("Cover", "Black", "Front", 1.0f)}),
      90, 160, pictures);
  platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.stats().uploads, 1u) << "only the cover is uploaded while it covers";
  mw.w().find("Cover")->setActive(false);
  mw.w().find("Hidden")->setActive(false);
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.stats().decodedAhead, 2u) << "the background and the picture in front of it";
  EXPECT_EQ(r.stats().uploads, 3u);
}

// An opaque picture that is not turned is held at the whole pixels it spans and laid on them, so it
// is copied pixel for pixel: no column along its edges is a blend with what lies behind. Turned or
// see-through pictures keep their margin and their filtered edges.
TEST(HeldPictures, AnOpaquePictureNotTurnedIsHeldAtTheSizeItSpansAndLaidOnWholePixels) {
  auto tiles = [](const std::string& dir) {
    pictures(dir);
    for (auto [name, alpha] : {std::pair{"Tile", 255}, {"Glass", 128}}) {
      SDL_Surface* t = SDL_CreateRGBSurfaceWithFormat(0, 50, 50, 32, SDL_PIXELFORMAT_RGBA32);
      SDL_FillRect(t, nullptr, SDL_MapRGBA(t->format, 255, 0, 0, static_cast<Uint8>(alpha)));
      SDL_Rect dot{20, 20, 2, 2};
      SDL_FillRect(t, &dot, SDL_MapRGBA(t->format, 255, 0, 90, static_cast<Uint8>(alpha)));
      IMG_SavePNG(t, (dir + "/Sprites/Test/" + name + ".png").c_str());
      SDL_FreeSurface(t);
    }
  };
  auto placed = [](const char* picture, float turn) {
    return std::string(R"({"name": "It", "position": [0, 0, 0], "rotation": [0, 0, )") +
           std::to_string(turn) +
           R"(], "scale": [0.606, 0.606, 1], "components": [{"type": "SpriteRenderer", "settings": )" +
           R"({"sprite": "Sprites/Test/)" + picture + R"(", "sortingLayer": "Back"}}]})";
  };
  struct Case {
    const char* picture;
    float turn;
    PixelSize held;
    bool onWholePixels;
  } cases[] = {
      {"Tile", 0, {30, 30}, true},    // 30.3 pixels on screen
      {"Tile", 30, {38, 38}, false},  // turned: a quarter more, filtered
      {"Glass", 0, {38, 38}, false},  // see-through: the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " turned " + std::to_string(c.turn));
    SoftwareCanvas canvas;
    windowtest::MiniWorld mw("Draw", scene({placed(c.picture, c.turn)}), 90, 160, tiles);
    platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
    r.draw(mw.w(), {0, 0, 90, 160});
    r.painter().finishFrame(platform::Painter::Redraw::Whole);
    EXPECT_EQ(r.heldSize(mw.dir + "/Sprites/Test/" + c.picture + ".png"), c.held);
    if (!c.onWholePixels) continue;
    // From 29.85 to 60.15: laid on columns 30 to 59, the rest the camera's blue.
    for (auto [x, red] : {std::pair{29, false}, {30, true}, {59, true}, {60, false}}) {
      std::array<int, 4> got = canvas.pixel(x, 72);
      EXPECT_EQ(got[0], red ? 255 : 0) << "column " << x;
      EXPECT_EQ(got[2], red ? 0 : 255) << "column " << x;
    }
  }
}

// A picture mostly see-through is held without its empty margin and drawn only where it shows,
// in the same place; its size as held still counts the whole picture.
TEST(HeldPictures, AnEmptyMarginIsCutOffAndTheRestDrawnWhereItWas) {
  auto spot = [](const std::string& dir) {
    pictures(dir);
    SDL_Surface* t = SDL_CreateRGBSurfaceWithFormat(0, 50, 50, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(t, nullptr, SDL_MapRGBA(t->format, 0, 0, 0, 0));
    SDL_Rect block{30, 10, 10, 10};  // right of the centre and above it
    SDL_FillRect(t, &block, SDL_MapRGBA(t->format, 255, 0, 0, 255));
    IMG_SavePNG(t, (dir + "/Sprites/Test/Spot.png").c_str());
    SDL_FreeSurface(t);
  };
  SoftwareCanvas canvas;
  windowtest::MiniWorld mw("Draw", scene({sprite("Spot", "Spot", "Back", 1.0f)}), 90, 160, spot);
  platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  EXPECT_EQ(r.heldSize(mw.dir + "/Sprites/Test/Spot.png"), (PixelSize{50, 50}));
  EXPECT_EQ(r.stats().textureBytes, size_t{12 * 12 * 4}) << "the block and a pixel around it";
  EXPECT_NEAR(r.stats().blendedPixels, 12 * 12, 1);
  // The picture spans 20..70 across and 55..105 down: the block is at 50..60 and 65..75.
  for (auto [x, y, red] : {std::tuple{55, 70, true},
                           {50, 65, true},
                           {59, 74, true},
                           {48, 70, false},
                           {61, 70, false},
                           {55, 63, false},
                           {55, 76, false}}) {
    std::array<int, 4> got = canvas.pixel(x, y);
    EXPECT_EQ(got[0] > 200, red) << x << "," << y;
    EXPECT_EQ(got[2] > 200, !red) << x << "," << y;
  }
}

TEST(HeldPictures, OpaquePicturesAtFullAlphaDrawWithoutBlending) {
  SoftwareCanvas canvas;
  windowtest::MiniWorld mw("Draw",
                           scene({sprite("Opaque", "Red", "Back", 0.2f),
                                  sprite("Faded", "Green", "Front", 0.1f, "[255, 255, 255, 128]")}),
                           90, 160, pictures);
  platform::SceneRenderer r(canvas.renderer, [](const std::string& line) { ADD_FAILURE() << line; });
  r.draw(mw.w(), {0, 0, 90, 160});
  r.painter().finishFrame(platform::Painter::Redraw::Whole);
  // The background fill (90 x 160) and the red 40 x 40 without blending; the faded 20 x 20 with.
  EXPECT_NEAR(r.stats().opaquePixels, 90 * 160 + 40 * 40, 1);
  EXPECT_NEAR(r.stats().blendedPixels, 20 * 20, 1);
  std::array<int, 4> red = canvas.pixel(45 - 15, 80), mixed = canvas.pixel(45, 80);
  EXPECT_NEAR(red[0], 255, 2);
  EXPECT_NEAR(red[1], 0, 2);
  EXPECT_NEAR(mixed[0], 127, 3);
  EXPECT_NEAR(mixed[1], 128, 3);
}

}  // namespace
#endif
