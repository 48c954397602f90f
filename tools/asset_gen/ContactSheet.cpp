/*
 * Builds one labelled overview picture from a folder of animal PNGs. The sorted file list fixes
 * each picture's index, and the index alone decides its cell. The cells are painted onto a single
 * Canvas, which is saved at the end. SDL, SDL_image and the fonts are started before any drawing
 * and shut down afterwards, also when drawing throws a std::exception.
 */
#include "tools/asset_gen/ContactSheet.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/Raster.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

constexpr int kColumns = 10;
constexpr int kPicture = 128;  // each animal's 300-pixel picture, scaled down
// The width leaves 10 pixels on each side of the picture; the height leaves room for two label
// lines, centred 150 and 169 pixels down the cell.
constexpr int kCellW = 148, kCellH = 178;
constexpr int kMargin = 24, kTitleH = 70;

std::vector<fs::path> animalPictures(const fs::path& assets) {
  std::vector<fs::path> files;
  fs::path dir = assets / "Sprites" / "Animals";
  // A missing folder gives an empty list, which drawContactSheet reports as an error.
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") files.push_back(e.path());
  // Directory iteration has no defined order, so sorting is what keeps the layout the same between
  // runs.
  std::sort(files.begin(), files.end());
  return files;
}

// What the sheet calls the species whose catalogue key is not the plain English word.
std::string spokenSpecies(const std::string& key) {
  static const std::map<std::string, std::string> names = {
      {"deer_baby", "fawn"}, {"dragon_fly", "dragonfly"}, {"kangarro", "kangaroo"}, {"rabit", "rabbit"}};
  auto it = names.find(key);
  std::string name = it == names.end() ? key : it->second;
  // Must follow the lookup, because keys such as "deer_baby" contain underscores themselves.
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// "polar_bear-0002-I" reads "Polar bear 2"; the first of a species has no number.
std::string displayName(const std::string& animal) {
  std::string species = spokenSpecies(animal.substr(0, animal.find('-')));
  if (!species.empty()) species[0] = char(std::toupper(static_cast<unsigned char>(species[0])));
  size_t dash = animal.find('-');
  // atoi stops at the second dash, so "-0002-I" yields 2; a name without a dash counts as variant
  // 1.
  int variant = dash == std::string::npos ? 1 : std::atoi(animal.c_str() + dash + 1);
  return variant > 1 ? species + " " + std::to_string(variant) : species;
}

void drawLabel(Canvas& sheet, const std::string& text, const std::string& font, int size, const Color& color,
               float cx, float cy, float maxWidth) {
  Canvas t = textImage(text, font, size, color, color, 0, color);
  // Only ever shrinks: text 276 pixels wide with maxWidth 138 is drawn at 0.5, and short text
  // keeps its size.
  float s = std::min(1.0f, maxWidth / float(t.width()));
  sheet.draw(t, cx, cy, s);
}

void drawCell(Canvas& sheet, const fs::path& file, int index) {
  // Index 23 falls in column 3, row 2, so its cell starts at x = 24 + 3 * 148 = 468 and y = 24 +
  // 70 + 2 * 178 = 450.
  float x0 = float(kMargin + (index % kColumns) * kCellW),
        y0 = float(kMargin + kTitleH + (index / kColumns) * kCellH);
  Vec2 centre{x0 + float(kCellW) / 2, y0 + 8 + float(kPicture) / 2};
  // The card is inset 4 pixels and the fill box 3, which leaves a pixel for the soft edge;
  // neighbouring cards end up 8 pixels apart.
  sheet.fillColor(
      {x0 + 3, y0 + 3, x0 + kCellW - 3, y0 + kCellH - 3},
      [&](float x, float y) {
        return sdRoundRect(x, y, {x0 + kCellW / 2.0f, y0 + kCellH / 2.0f}, kCellW / 2.0f - 4,
                           kCellH / 2.0f - 4, 12);
      },
      parseColor("#9fc3e6"));
  Canvas picture = loadPng(file);
  // Scaling by the longer side keeps the proportions and fits the picture into the 128-pixel
  // square.
  sheet.draw(picture, centre.x, centre.y,
             float(kPicture) / float(std::max(picture.width(), picture.height())));
  std::string animal = file.stem().string();
  drawLabel(sheet, displayName(animal), "text", 15, parseColor("#1d2a44"), centre.x, y0 + kPicture + 22,
            kCellW - 10);
  drawLabel(sheet, animal, "text-regular", 11, parseColor("#3d4d6a"), centre.x, y0 + kPicture + 41,
            kCellW - 10);
}

Picture composeSheet(const std::vector<fs::path>& pictures) {
  // Rounds up so that a partly filled last row gets its space: 23 pictures make 32 / 10 = 3 rows.
  int rows = int(pictures.size() + kColumns - 1) / kColumns;
  Canvas sheet(2 * kMargin + kColumns * kCellW, 2 * kMargin + kTitleH + rows * kCellH);
  sheet.clear(parseColor("#d8ecfb"));
  drawLabel(sheet, "The " + std::to_string(pictures.size()) + " animals", "text", 34, parseColor("#1d2a44"),
            float(sheet.width()) / 2, kMargin + kTitleH / 2.0f, float(sheet.width()));
  for (size_t i = 0; i < pictures.size(); ++i) drawCell(sheet, pictures[i], int(i));
  return {sheet, true};
}

}  // namespace

int drawContactSheet(const fs::path& assets, const fs::path& sheet) {
  std::vector<fs::path> pictures = animalPictures(assets);
  // Leaves before any library is started, so there is nothing to shut down here.
  if (pictures.empty()) {
    std::fprintf(stderr, "asset_gen: no animal pictures under %s: generate the assets first\n",
                 (assets / "Sprites" / "Animals").string().c_str());
    return 1;
  }
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "asset_gen: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int code = 0;
  try {
    initFonts();
    savePng(sheet, composeSheet(pictures));
    std::printf("asset_gen: %zu animals on %s\n", pictures.size(), sheet.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_gen: %s\n", e.what());
    code = 1;
  }
  shutdownFonts();
  IMG_Quit();
  SDL_Quit();
  return code;
}

}  // namespace assetgen
