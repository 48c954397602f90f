// The drawing of a world through its camera, on SDL's software renderer (no display needed):
// sorting layers, tints, alpha, flips, negative scale, rotation, the letterbox and text.
#ifdef VANTRY_TEST_DRAWING
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sdl/Layout.h"
#include "platform/sdl/SceneRenderer.h"
#include "sdl/Canvas.h"
#include "sdl/WindowTestSupport.h"

namespace {

using windowtest::Canvas;
using windowtest::Rgba;

// A 20 x 20 picture; `split` paints its left half red and its right half blue.
void writePicture(const std::string& file, bool split) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  if (split) {
    SDL_Rect left{0, 0, 10, 20}, right{10, 0, 10, 20};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  }
  ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
  SDL_FreeSurface(s);
}

void prepareAssets(const std::string& dir) {
  writePicture(dir + "/Sprites/Test/White.png", false);
  writePicture(dir + "/Sprites/Test/Halves.png", true);
  std::ofstream(dir + "/sorting_layers.json") << R"({"layers": ["Default", "Back", "Front"]})";
  std::error_code ec;
  std::filesystem::path font = std::filesystem::path(VANTRY_BINARY_DIR) / "assets/Fonts/DejaVuSans-Bold.ttf";
  std::filesystem::create_directories(std::filesystem::path(dir) / "Fonts", ec);
  std::filesystem::copy_file(font, std::filesystem::path(dir) / "Fonts/DejaVuSans-Bold.ttf", ec);
}

// 90 x 160 pixels over a camera of half-height 0.8: 100 pixels a unit, a 20-pixel picture is
// 0.2 units, and world (x, y) lands on pixel (45 + 100 x, 80 - 100 y).
std::string object(const std::string& name, const std::string& sprite, float x, float y,
                   const std::string& layer, const std::string& extra = "",
                   const std::string& transform = "") {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         ", 0]" + transform +
         R"(, "components": [{"type": "SpriteRenderer", "settings": {"sprite": "Sprites/Test/)" + sprite +
         R"(", "sortingLayer": ")" + layer + "\"" + extra + "}}]}";
}

std::string sceneOf(const std::vector<std::string>& objects) {
  return windowtest::sceneWithCamera(objects, "[255, 255, 255, 255]");
}

void expectNear(Rgba got, Rgba want, int tolerance = 3) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

const std::string kSprites = sceneOf({
    // Later in the file but on a layer further back: hidden under the silhouette.
    object("Silhouette", "White", 0, 0.5f, "Front", R"(, "color": [0, 0, 0, 255])"),
    object("Hidden", "White", 0, 0.5f, "Back", R"(, "color": [255, 0, 0, 255])"),
    object("Faded", "White", -0.25f, 0, "Back", R"(, "color": [0, 0, 255, 128])"),
    object("Flipped", "Halves", 0.25f, 0, "Back", R"(, "flipX": true)"),
    object("Mirrored", "Halves", 0.25f, -0.5f, "Back", "", R"(, "scale": [-1, 1, 1])"),
    object("Turned", "Halves", -0.25f, -0.5f, "Back", "", R"(, "rotation": [0, 0, 90])"),
});

TEST(Drawing, LayersTintsFlipsAndTurns) {
  Canvas canvas(90, 160);
  ASSERT_NE(canvas.renderer(), nullptr) << SDL_GetError();
  windowtest::MiniWorld mw("Draw", kSprites, 90, 160, prepareAssets);
  platform::SceneRenderer scene(canvas.renderer(), [](const std::string& line) { ADD_FAILURE() << line; });
  scene.draw(mw.w(), platform::letterbox(90, 160));
  scene.painter().finishFrame(platform::Painter::Redraw::Whole);
  canvas.read();

  expectNear(canvas.at(45, 30), {0, 0, 0, 255});        // black tint over the red one behind it
  expectNear(canvas.at(45, 5), {255, 255, 255, 255});   // the camera's background
  expectNear(canvas.at(20, 80), {127, 127, 255, 255});  // half-transparent blue over white
  expectNear(canvas.at(65, 80), {0, 0, 255, 255});      // flipped: blue on the left
  expectNear(canvas.at(75, 80), {255, 0, 0, 255});
  expectNear(canvas.at(65, 130), {0, 0, 255, 255});  // negative scale mirrors the same way
  expectNear(canvas.at(20, 125), {0, 0, 255, 255});  // a quarter turn left: red goes down
  expectNear(canvas.at(20, 135), {255, 0, 0, 255});
  // The picture covers exactly its 20 x 20 pixels.
  auto black = canvas.box([](Rgba p) { return p.r < 40 && p.g < 40 && p.b < 40; });
  EXPECT_EQ(black, (std::array<int, 4>{35, 20, 54, 39}));
}

TEST(Drawing, LetterboxKeepsTheBarsBlackAndTheLayoutInPlace) {
  Canvas canvas(200, 160);
  ASSERT_NE(canvas.renderer(), nullptr) << SDL_GetError();
  platform::Viewport area = platform::letterbox(200, 160);
  windowtest::MiniWorld mw("Draw", kSprites, area.w, area.h, prepareAssets);
  platform::SceneRenderer scene(canvas.renderer(), [](const std::string& line) { ADD_FAILURE() << line; });
  scene.draw(mw.w(), area);
  scene.painter().finishFrame(platform::Painter::Redraw::Whole);
  canvas.read();
  expectNear(canvas.at(10, 80), {0, 0, 0, 255});
  expectNear(canvas.at(190, 80), {0, 0, 0, 255});
  expectNear(canvas.at(area.x + 1, 2), {255, 255, 255, 255});
  expectNear(canvas.at(area.x + 45, 30), {0, 0, 0, 255});
  expectNear(canvas.at(area.x + 65, 80), {0, 0, 255, 255});
}

TEST(Drawing, TextCapitalsAreTheirSizeTallAndSitOnThePosition) {
  if (!std::filesystem::exists(std::filesystem::path(VANTRY_BINARY_DIR) / "assets/Fonts/DejaVuSans-Bold.ttf"))
    GTEST_SKIP() << "no generated font";
  Canvas canvas(90, 160);
  ASSERT_NE(canvas.renderer(), nullptr) << SDL_GetError();
  std::string scene = sceneOf({
      R"({"name": "Label", "position": [-0.3, 0.4, 0], "components": [{"type": "TextLabel", "settings": )"
      R"({"text": "HH", "size": 0.3, "color": [255, 0, 0, 255], "alignment": "left"}}]})",
      R"({"name": "Ringed", "position": [0, -0.4, 0], "components": [{"type": "TextLabel", "settings": )"
      R"({"text": "H", "size": 0.3, "color": [255, 0, 0, 255], "outlineColor": [0, 0, 255, 255]}}]})",
  });
  windowtest::MiniWorld mw("Text", scene, 90, 160, prepareAssets);
  platform::SceneRenderer renderer(canvas.renderer(), [](const std::string& line) { ADD_FAILURE() << line; });
  renderer.draw(mw.w(), platform::letterbox(90, 160));
  renderer.painter().finishFrame(platform::Painter::Redraw::Whole);
  canvas.read();

  auto red = [](Rgba p) { return p.r > 200 && p.g < 90 && p.b < 90; };
  auto blue = [](Rgba p) { return p.b > 200 && p.r < 90 && p.g < 90; };
  // "HH" in the top half: capitals 30 pixels tall centred on y = 40, the ink starting at x = 15
  // after the letter's own side bearing.
  auto hh = canvas.box(red, 0, 79);
  ASSERT_GE(hh[0], 0) << "no text drawn";
  EXPECT_GE(hh[0], 15);
  EXPECT_LE(hh[0], 19);
  EXPECT_NEAR(hh[1], 25, 1.5);
  EXPECT_NEAR(hh[3], 54, 1.5);
  EXPECT_EQ(canvas.box(blue, 0, 79)[0], -1) << "no outline was asked for";
  // The outlined "H" centred on (45, 120), its ring around the red capitals.
  auto ring = canvas.box(blue, 80, 159);
  auto body = canvas.box(red, 80, 159);
  ASSERT_GE(ring[0], 0) << "no outline drawn";
  ASSERT_GE(body[0], 0);
  EXPECT_NEAR((body[1] + body[3]) / 2.0, 119.5, 1.5);
  EXPECT_NEAR((body[0] + body[2]) / 2.0, 44.5, 1.5);
  EXPECT_LT(ring[0], body[0]);
  EXPECT_LT(ring[1], body[1]);
  EXPECT_GT(ring[2], body[2]);
  EXPECT_GT(ring[3], body[3]);
}

}  // namespace
#endif
