// Every animal of the album has a picture of its own: no two species share a drawing (also not
// mirrored or recoloured), and the numbered variants of one species are told apart at a glance.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kAnimals = fs::path(VANTRY_BINARY_DIR) / "assets" / "Sprites" / "Animals";
const fs::path kRecipe = fs::path(VANTRY_SOURCE_DIR) / "assets" / "art" / "animals.json";

// A picture reduced to its drawing: cropped to the opaque area (the badge corner left out) and
// sampled into a small square grid (aspect kept, centred), so that size and position do not matter.
constexpr int kGrid = 32;

struct Cell {
  float alpha = 0, value = 0, r = 0, g = 0, b = 0;  // value: the brightest channel, as in HSV
};
using Signature = std::array<Cell, kGrid * kGrid>;

struct Rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

Rgba loadPng(const fs::path& file) {
  Rgba out;
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) return out;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return out;
  out.w = c->w, out.h = c->h;
  out.px.resize(size_t(c->w) * size_t(c->h) * 4);
  for (int y = 0; y < c->h; ++y)
    std::memcpy(&out.px[size_t(y) * size_t(c->w) * 4],
                static_cast<uint8_t*>(c->pixels) + size_t(y) * size_t(c->pitch), size_t(c->w) * 4);
  SDL_FreeSurface(c);
  return out;
}

struct Bounds {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

// The round number badge of a variant, in the bottom right corner of a 300-pixel picture, with
// its white rim: left out, so that only the animal's own drawing and colours count.
bool inBadgeCorner(int x, int y) {
  float dx = float(x) - 246, dy = float(y) - 246;
  return dx * dx + dy * dy < 52 * 52;
}

Bounds opaqueBounds(const Rgba& p) {
  Bounds b{p.w, p.h, 0, 0};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (p.at(x, y)[3] >= 128 && !inBadgeCorner(x, y))
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
  return b;
}

Signature signatureOf(const Rgba& p, bool mirror) {
  Signature sig{};
  Bounds b = opaqueBounds(p);
  int bw = b.x1 - b.x0, bh = b.y1 - b.y0;
  if (bw <= 0 || bh <= 0) return sig;
  float scale = float(kGrid) / float(std::max(bw, bh));
  float ox = (float(kGrid) - float(bw) * scale) / 2, oy = (float(kGrid) - float(bh) * scale) / 2;
  std::array<float, kGrid * kGrid> count{};
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      int sx = mirror ? b.x1 - 1 - x + b.x0 : x;
      int gx = std::min(kGrid - 1, int(ox + float(sx - b.x0) * scale)),
          gy = std::min(kGrid - 1, int(oy + float(y - b.y0) * scale));
      const uint8_t* q = p.at(x, y);
      Cell& c = sig[size_t(gy) * kGrid + size_t(gx)];
      float a = inBadgeCorner(x, y) ? 0.0f : float(q[3]) / 255;
      c.alpha += a;
      c.r += float(q[0]) / 255 * a, c.g += float(q[1]) / 255 * a, c.b += float(q[2]) / 255 * a;
      count[size_t(gy) * kGrid + size_t(gx)] += 1;
    }
  for (size_t i = 0; i < sig.size(); ++i) {
    Cell& c = sig[i];
    if (c.alpha > 0) c.r /= c.alpha, c.g /= c.alpha, c.b /= c.alpha;
    if (count[i] > 0) c.alpha /= count[i];
    c.value = std::max({c.r, c.g, c.b});
  }
  return sig;
}

bool solid(const Cell& c) { return c.alpha >= 0.5f; }

// How far two drawings share their outline (0..1, intersection over union of the solid cells).
float shapeOverlap(const Signature& a, const Signature& b) {
  int both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += solid(a[i]) && solid(b[i]);
    either += solid(a[i]) || solid(b[i]);
  }
  return either ? float(both) / float(either) : 1.0f;
}

// Pearson correlation of paired samples; 1 when either side is flat (a silhouette follows anything).
struct Correlation {
  double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  void add(double x, double y) { n += 1, sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y; }
  float value() const {
    if (n < 2) return 0;
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 1e-9 || vb <= 1e-9) return 1;
    return float((sab - sa * sb / n) / std::sqrt(va * vb));
  }
};

// Light and dark inside the shared outline. The brightest channel is kept by a hue shift and
// scaled by a change of brightness, so a recoloured copy of a drawing still follows it.
float shadingCorrelation(const Signature& a, const Signature& b) {
  Correlation c;
  for (size_t i = 0; i < a.size(); ++i)
    if (solid(a[i]) && solid(b[i])) c.add(a[i].value, b[i].value);
  return c.value();
}

// Where the drawing's lines and colour borders are: they stay in place under any recolouring.
float edgeAt(const Signature& s, int x, int y) {
  auto shade = [&](int cx, int cy) {
    const Cell& c = s[size_t(std::clamp(cy, 0, kGrid - 1)) * kGrid + size_t(std::clamp(cx, 0, kGrid - 1))];
    return c.value * c.alpha;
  };
  return std::hypot(shade(x + 1, y) - shade(x - 1, y), shade(x, y + 1) - shade(x, y - 1));
}

float edgeCorrelation(const Signature& a, const Signature& b) {
  Correlation c;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x)
      if (solid(a[size_t(y) * kGrid + size_t(x)]) || solid(b[size_t(y) * kGrid + size_t(x)]))
        c.add(edgeAt(a, x, y), edgeAt(b, x, y));
  return c.value();
}

// Mean colour distance (0..sqrt 3) over the cells both drawings cover.
float colourDistance(const Signature& a, const Signature& b) {
  double sum = 0;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!solid(a[i]) || !solid(b[i])) continue;
    sum += std::sqrt(double((a[i].r - b[i].r) * (a[i].r - b[i].r) + (a[i].g - b[i].g) * (a[i].g - b[i].g) +
                            (a[i].b - b[i].b) * (a[i].b - b[i].b)));
    ++n;
  }
  return n ? float(sum / n) : 0.0f;
}

struct Animal {
  std::string name, species;
  int variant = 0;
  Signature drawing, mirrored;
};

std::vector<Animal> loadAnimals() {
  std::vector<Animal> out;
  if (!fs::is_directory(kAnimals)) return out;
  for (const auto& e : fs::directory_iterator(kAnimals)) {
    if (e.path().extension() != ".png") continue;
    Animal a;
    a.name = e.path().stem().string();
    std::stringstream ss(a.name);
    std::string variant;
    std::getline(ss, a.species, '-');
    std::getline(ss, variant, '-');
    a.variant = std::atoi(variant.c_str());
    Rgba px = loadPng(e.path());
    if (px.w == 0) continue;
    a.drawing = signatureOf(px, false);
    a.mirrored = signatureOf(px, true);
    out.push_back(std::move(a));
  }
  std::sort(out.begin(), out.end(), [](const Animal& x, const Animal& y) { return x.name < y.name; });
  return out;
}

const std::vector<Animal>& animals() {
  static const std::vector<Animal> all = loadAnimals();
  return all;
}

// Two drawings are the same when their outlines match and their shading or their inner lines
// follow: a tint, a hue shift or a flat recolouring of one picture, also as a mirror image. (The
// different animals that shared a drawing in the starting art scored 0.94 to 1 on both; of all
// other pairs, only faces of one outline such as bear and panda overlap by more than 0.88, and
// their shading and lines differ, below 0.3.)
constexpr float kSameOutline = 0.88f;
constexpr float kSameShading = 0.6f;

bool sameDrawing(const Animal& a, const Animal& b) {
  for (const Signature* other : {&b.drawing, &b.mirrored})
    if (shapeOverlap(a.drawing, *other) > kSameOutline &&
        std::max(shadingCorrelation(a.drawing, *other), edgeCorrelation(a.drawing, *other)) > kSameShading)
      return true;
  return false;
}

TEST(AnimalPictures, NoTwoSpeciesShareADrawing) {
  const auto& all = animals();
  ASSERT_EQ(all.size(), 117u) << "build the vantry_assets target first";
  std::vector<std::string> alike, unseen;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      bool same = sameDrawing(all[i], all[j]);
      if (all[i].species != all[j].species && same) alike.push_back(all[i].name + " / " + all[j].name);
      // The variants of a species share one drawing: the measure must see that.
      if (all[i].species == all[j].species && !same) unseen.push_back(all[i].name + " / " + all[j].name);
    }
  EXPECT_TRUE(alike.empty()) << "drawn alike: " << ::testing::PrintToString(alike);
  EXPECT_TRUE(unseen.empty()) << "one drawing not recognised: " << ::testing::PrintToString(unseen);
}

// A variant's own colours (its badge left out) must differ from every other variant of its species
// by this much on average (RGB distance, 0 to 1.73); the starting art's variants came as close as
// 0.01 (a hue shift of the black and white cow).
constexpr float kVariantColour = 0.3f;

TEST(AnimalPictures, VariantsOfOneSpeciesDifferClearlyInColour) {
  const auto& all = animals();
  ASSERT_EQ(all.size(), 117u) << "build the vantry_assets target first";
  std::vector<std::string> close;
  int pairs = 0;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      if (all[i].species != all[j].species) continue;
      ++pairs;
      float d = colourDistance(all[i].drawing, all[j].drawing);
      if (d < kVariantColour) close.push_back(all[i].name + " / " + all[j].name + " " + std::to_string(d));
    }
  EXPECT_GT(pairs, 40);
  EXPECT_TRUE(close.empty()) << "variants too close in colour: " << ::testing::PrintToString(close);
}

// The album shows a variant's number on its picture, in the same badge as every other variant.
TEST(AnimalPictures, EveryNumberedVariantCarriesItsNumber) {
  std::ifstream in(kRecipe);
  ASSERT_TRUE(in) << kRecipe;
  int variants = 0;
  for (const auto& e : nlohmann::json::parse(in)) {
    std::string path = e.at("path").get<std::string>();
    std::string name = path.substr(path.rfind('/') + 1);
    int variant = std::atoi(name.substr(name.find('-') + 1, 4).c_str());
    if (variant < 2) {
      EXPECT_FALSE(e.contains("badge")) << name << ": the first of a species has no number";
      continue;
    }
    ++variants;
    ASSERT_TRUE(e.contains("badge")) << name;
    EXPECT_EQ(e["badge"].value("text", ""), std::to_string(variant)) << name;
  }
  EXPECT_GT(variants, 30);
}

}  // namespace

// The album draws an animal not found yet as a black silhouette; a glowing picture tinted black
// is a blur, so each glowing animal has a silhouette drawn from its own recipe without the glow.
TEST(AnimalSilhouettes, EveryGlowingAnimalHasOneFromItsOwnRecipeWithoutTheGlow) {
  auto read = [](const std::string& file) {
    std::ifstream in(std::string(VANTRY_SOURCE_DIR) + "/assets/art/" + file);
    return nlohmann::json::parse(in);
  };
  const nlohmann::json animals = read("animals.json");
  const nlohmann::json silhouettes = read("silhouettes.json");
  std::map<std::string, nlohmann::json> byName;
  for (const auto& s : silhouettes) {
    const std::string path = s["path"];
    ASSERT_EQ(path.rfind("Sprites/Silhouettes/", 0), 0u) << path;
    byName[path.substr(std::string("Sprites/Silhouettes/").size())] = s;
  }
  size_t glowing = 0;
  for (const auto& a : animals) {
    if (!a.contains("glow")) continue;
    ++glowing;
    const std::string path = a["path"];
    const std::string name = path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(name);
    ASSERT_TRUE(byName.count(name)) << "no silhouette";
    nlohmann::json want = a;
    want.erase("glow");
    want.erase("also");
    want["path"] = "Sprites/Silhouettes/" + name;
    if (want.contains("extra")) {
      nlohmann::json kept = nlohmann::json::array();
      for (const auto& x : want["extra"])
        if (x.value("type", "") != "glow") kept.push_back(x);
      want["extra"] = kept;
    }
    EXPECT_EQ(byName[name], want) << "the silhouette's recipe has drifted from the animal's";
  }
  EXPECT_EQ(glowing, byName.size());
}
