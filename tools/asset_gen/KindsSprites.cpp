// What every sprite kind shares (sizing, text, badges, the finishing keys) and the registry of
// all kinds. The kinds themselves: KindsEggs, KindsUi, KindsLayers, KindsItems, KindsCreatures,
// KindsStickers, KindsScenery, KindsSounds, KindsCries and KindsIcon.
#include <cmath>
#include <functional>
#include <sstream>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

Canvas sizedCanvas(const Params& p, int w, int h) {
  auto s = p.nums("size", {float(w), float(h)});
  if (s.size() == 1) s.push_back(s[0]);
  if (s.size() != 2 || s[0] < 1 || s[1] < 1 || s[0] > 4096 || s[1] > 4096)
    throw RecipeError("field 'size' must be [width, height] between 1 and 4096");
  return Canvas(int(s[0]), int(s[1]));
}

namespace {

// ---- font copy ----------------------------------------------------------------------------

std::filesystem::path fontFile(const Params& p) { return findFont(p.str("font", "text")); }

}  // namespace
// ---- shared helpers -----------------------------------------------------------------------

uint64_t hashString(const std::string& s, uint64_t h) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

Canvas textImage(const std::string& text, const std::string& font, int size, const Color& fill,
                 const Color& fill2, float outline, const Color& outlineColor) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line, '\n')) lines.push_back(line);
  if (lines.empty()) lines.push_back("");
  std::vector<Canvas> rendered;
  int w = 1, h = 0;
  for (const auto& l : lines) {
    rendered.push_back(renderText(l.empty() ? " " : l, font, size));
    w = std::max(w, rendered.back().width());
    h += rendered.back().height();
  }
  int pad = int(std::ceil(outline)) + 3;
  Canvas t(w + 2 * pad, h + 2 * pad);
  int y = pad;
  for (const auto& r : rendered) {
    t.draw(r, float(t.width()) / 2, float(y) + float(r.height()) / 2);
    y += r.height();
  }
  // Vertical gradient fill over each pixel's coverage.
  for (int yy = 0; yy < t.height(); ++yy) {
    Color c = mix(fill, fill2, clamp01(float(yy - pad) / float(std::max(1, h))));
    for (int x = 0; x < t.width(); ++x) {
      float* px = t.at(x, yy);
      float a = px[3] * c.a;
      px[0] = c.r * a, px[1] = c.g * a, px[2] = c.b * a, px[3] = a;
    }
  }
  if (outline > 0) t = t.outlined(outline, outlineColor);
  return t;
}

void drawBadge(Canvas& c, const std::string& text, const Color& color, float radius, Vec2 at) {
  Box all{0, 0, float(c.width()), float(c.height())};
  c.fillColor(all,
              [&](float x, float y) {
                return sdCircle(x, y, {at.x, at.y + radius * 0.08f}, radius + radius * 0.2f);
              },
              {0.1f, 0.05f, 0.15f, 0.5f});
  c.fillColor(all, [&](float x, float y) { return sdCircle(x, y, at, radius + radius * 0.16f); },
              {1, 1, 1, 1});
  c.fill(
      all, [&](float x, float y) { return sdCircle(x, y, at, radius); },
      [&](float, float y) {
        return mix(lighten(color, 0.35f), darken(color, 0.15f), clamp01((y - at.y + radius) / (2 * radius)));
      });
  if (!text.empty()) {
    Canvas t = textImage(text, "text", int(radius * 1.25f), {1, 1, 1, 1}, {1, 1, 1, 1},
                         std::max(1.5f, radius * 0.12f), darken(color, 0.6f));
    Box b = t.opaqueBounds(0.1f);
    float s = std::min(1.0f, radius * 1.5f / std::max(b.x1 - b.x0, b.y1 - b.y0));
    c.draw(t, at.x + (float(t.width()) / 2 - (b.x0 + b.x1) / 2) * s,
           at.y + (float(t.height()) / 2 - (b.y0 + b.y1) / 2) * s, s);
  }
}

Canvas mirrored(const Canvas& c) {
  Canvas m(c.width(), c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      for (int k = 0; k < 4; ++k) m.at(x, y)[k] = c.at(c.width() - 1 - x, y)[k];
  return m;
}

void finishPicture(Canvas& c, const Params& p) {
  if (p.flag("flip", false)) c = mirrored(c);
  if (p.has("silhouette")) c = c.tinted(p.color("silhouette", {0, 0, 0, 1}));
  if (p.has("glow")) {
    Params g = p.sub("glow");
    Canvas glow = c.tinted(g.color("color", parseColor("#fff27a"))).blurred(g.num("radius", 12));
    Canvas out(c.width(), c.height());
    for (int i = 0; i < g.integer("strength", 2); ++i)
      out.draw(glow, float(c.width()) / 2, float(c.height()) / 2);
    out.draw(c, float(c.width()) / 2, float(c.height()) / 2);
    c = out;
  }
  if (p.has("ring")) {
    Params o = p.sub("ring");
    c = c.outlined(o.num("width", 4), o.color("color", {1, 1, 1, 1}));
  }
  if (p.has("shadow")) {
    Params s = p.sub("shadow");
    Canvas sh = c.tinted(s.color("color", {0, 0, 0, 0.35f})).blurred(s.num("blur", 6));
    Canvas out(c.width(), c.height());
    out.draw(sh, float(c.width()) / 2 + s.num("dx", 0), float(c.height()) / 2 + s.num("dy", 6));
    out.draw(c, float(c.width()) / 2, float(c.height()) / 2);
    c = out;
  }
  if (p.has("badge")) {
    Params b = p.sub("badge");
    float r = b.num("radius", float(std::min(c.width(), c.height())) * 0.11f);
    Vec2 at = b.vec("at", {0.82f, 0.82f});
    drawBadge(c, b.str("text", ""), b.color("color", parseColor("#7b4dff")), r,
              {at.x * float(c.width()), at.y * float(c.height())});
  }
}

void registerSpriteKinds(std::vector<Kind>& out) {
  out.push_back({"emoji", Output::Sprite, 1, emojiKind, nullptr, nullptr, "png"});
  out.push_back({"clipart", Output::Sprite, 1, clipartKind, nullptr, clipartSource, "png"});
  registerEggKinds(out);
  registerUiKinds(out);
  registerLayerKinds(out);
  registerItemKinds(out);
  registerCreatureKinds(out);
  out.push_back({"font", Output::File, 1, nullptr, nullptr, fontFile, "ttf"});
}

const std::vector<Kind>& allKinds() {
  static const std::vector<Kind> kinds = [] {
    std::vector<Kind> k;
    registerSpriteKinds(k);
    registerScenicKinds(k);
    registerSoundKinds(k);
    registerCryKinds(k);
    registerIconKinds(k);
    return k;
  }();
  return kinds;
}

const Kind* findKind(const std::string& name) {
  for (const auto& k : allKinds())
    if (name == k.name) return &k;
  return nullptr;
}

}  // namespace assetgen
