// Egg kinds: "egg" (a shell with its habitat's pattern) and "crack" (its overlays).
#include <cmath>

#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

namespace {

// ---- eggs and cracks ----------------------------------------------------------------------

struct EggLook {
  // The shell blends from light to dark, the patterns draw on accent, and rim colours the outline.
  // The golden shell and its swirls use fixed colours of their own instead.
  Color light, dark, accent, rim;
};

// Names are matched exactly, case included, and anything else throws. eggCanvas calls this before
// it draws, so EggPattern::draw is reached with a known habitat.
EggLook eggLook(const std::string& habitat) {
  auto c = [](const char* h) { return parseColor(h); };
  if (habitat == "Air") return {c("#c9ecff"), c("#58b4f2"), c("#ffffff"), c("#2a6fa8")};
  if (habitat == "Grass") return {c("#c8f59a"), c("#5dbb3f"), c("#2f8f2a"), c("#2c6b1f")};
  if (habitat == "Ice") return {c("#ffffff"), c("#a8e4f5"), c("#e6fbff"), c("#4a9dbd")};
  if (habitat == "Land") return {c("#f3d3a1"), c("#c08a52"), c("#7a4a22"), c("#6b4020")};
  if (habitat == "Sea") return {c("#6aa8ff"), c("#1f4fb4"), c("#e8f4ff"), c("#102a6b")};
  if (habitat == "Water") return {c("#a8fff4"), c("#2bb8c4"), c("#e9ffff"), c("#137080")};
  if (habitat == "Desert") return {c("#ffe7a8"), c("#f0a840"), c("#d9782a"), c("#8a4e12")};
  if (habitat == "Golden") return {c("#fff8c2"), c("#e6a817"), c("#fffbe0"), c("#8a5a00")};
  if (habitat == "Common") return {c("#fffdf6"), c("#e9dcc0"), c("#c9a877"), c("#8a6a45")};
  throw RecipeError("unknown habitat \"" + habitat +
                    "\" (Air, Grass, Ice, Land, Sea, Water, Desert, Common, Golden)");
}

// The centre, the full width and height in pixels, and the shape value handed to sdEgg.
struct EggGeom {
  Vec2 c;
  float w, h, pointy;
  // Details are drawn for an egg 240 pixels wide and scaled by this.
  float scale() const { return w / 240.0f; }
};
// The margin comes off both sides. On a 260 x 330 canvas it defaults to 13, which gives an egg 234
// x 304 and a scale of 0.975. Eggs and cracks both take their geometry from here, so a crack lines
// up with an egg of the same size, margin and pointy value.
EggGeom eggGeom(const Params& p, int W, int H) {
  float margin = p.num("margin", float(std::min(W, H)) * 0.05f);
  return {{float(W) / 2, float(H) / 2}, float(W) - 2 * margin, float(H) - 2 * margin, p.num("pointy", 0.28f)};
}

// The shell's signed distance, negative inside.
struct ShellSdf {
  EggGeom g;
  float operator()(float x, float y) const { return sdEgg(x, y, g.c, g.w, g.h, g.pointy); }
};

// The habitat's pattern on an egg, drawn on its own canvas before it is clipped to the shell.
struct EggPattern {
  // The canvas, geometry, look and generator are borrowed, so they must outlive this object.
  // eggCanvas uses it as a temporary within a single statement.
  Canvas& pat;
  const EggGeom& g;
  const EggLook& look;
  Rng& rng;
  Box all;
  // Positions below are fractions of g.w and g.h, while radii and stroke widths are mostly pixels
  // multiplied by s, so the pattern keeps its proportions at other sizes.
  float s;

  EggPattern(Canvas& canvas, const EggGeom& geom, const EggLook& l, Rng& r)
      : pat(canvas),
        g(geom),
        look(l),
        rng(r),
        all{0, 0, float(canvas.width()), float(canvas.height())},
        s(geom.scale()) {}

  // There is no final else: a name missing here would leave the pattern canvas empty without an
  // error, so a new habitat needs a branch here as well as a row in eggLook.
  void draw(const std::string& habitat) {
    if (habitat == "Air")
      air();
    else if (habitat == "Grass")
      grass();
    else if (habitat == "Ice")
      ice();
    else if (habitat == "Land")
      land();
    else if (habitat == "Sea")
      sea();
    else if (habitat == "Water")
      water();
    else if (habitat == "Desert")
      desert();
    else if (habitat == "Common")
      common();
    else if (habitat == "Golden")
      golden();
  }

  void cloud(Vec2 at, float r, Color col) {
    // Each entry is an offset and a radius in units of r. The lambda below copies them by name
    // because structured bindings cannot be captured directly before C++20.
    for (auto [dx, dy, k] : std::vector<std::tuple<float, float, float>>{{-1.0f, 0.15f, 0.7f},
                                                                         {0, -0.2f, 1},
                                                                         {1.0f, 0.1f, 0.75f},
                                                                         {0.45f, 0.35f, 0.6f},
                                                                         {-0.5f, 0.38f, 0.6f}})
      pat.fillColor(
          all,
          [&, dx = dx, dy = dy, k = k](float x, float y) {
            return sdCircle(x, y, {at.x + dx * r, at.y + dy * r}, r * k);
          },
          col);
  }

  // Clouds and little flying birds.
  void air() {
    cloud({g.c.x - g.w * 0.18f, g.c.y - g.h * 0.05f}, 24 * s, look.accent.withAlpha(0.95f));
    cloud({g.c.x + g.w * 0.22f, g.c.y + g.h * 0.22f}, 20 * s, look.accent.withAlpha(0.9f));
    cloud({g.c.x + g.w * 0.12f, g.c.y - g.h * 0.3f}, 14 * s, look.accent.withAlpha(0.8f));
    for (int i = 0; i < 3; ++i) {
      // The middle bird (i = 1) lands 0.05 to 0.4 of the height above the centre, the other two
      // 0.025 to 0.2 below it. Braces evaluate left to right, so x takes its random number before
      // y and the layout stays repeatable.
      Vec2 b{g.c.x + rng.range(-0.3f, 0.3f) * g.w,
             g.c.y + rng.range(0.05f, 0.4f) * g.h * (i % 2 ? -1.0f : 0.5f)};
      float r = 9 * s;
      strokePolyline(pat, {{b.x - r, b.y - r * 0.4f}, {b.x, b.y}, {b.x + r, b.y - r * 0.4f}}, 3.2f * s,
                     parseColor("#2a6fa8"));
    }
  }

  // Blades of grass along the bottom, pale spots above, and flowers in the grass.
  void grass() {
    // The 46 blades have 45 gaps over 1.1 egg widths, so the row runs past both sides of the shell
    // and clipping trims it. Random numbers are drawn in the order shift, top, lean, colour;
    // changing that order changes the whole meadow.
    for (int i = 0; i < 46; ++i) {
      float x = g.c.x - g.w * 0.55f + float(i) * g.w * 1.1f / 45.0f + rng.range(-4, 4);
      float base = g.c.y + g.h * 0.5f, top = g.c.y + g.h * rng.range(0.1f, 0.3f);
      float lean = rng.range(-14, 14) * s;
      std::vector<Vec2> pts = {{x - 6 * s, base}, {x + lean, top}, {x + 6 * s, base}};
      pat.fillColor(
          boundsOf(pts), [&](float px, float py) { return sdPolygon(px, py, pts); },
          mix(look.accent, parseColor("#8fe060"), rng.uniform() * 0.6f));
    }
    for (int i = 0; i < 5; ++i) {
      Vec2 at{g.c.x + rng.range(-0.3f, 0.3f) * g.w, g.c.y + rng.range(-0.35f, 0.0f) * g.h};
      float r = rng.range(7, 12) * s;
      pat.fillColor(
          all, [&](float x, float y) { return sdCircle(x, y, at, r); },
          parseColor("#f7fbd0").withAlpha(0.85f));
    }
    // The flowers sit at -0.3, 0 and 0.3 of the width from the centre, the middle one yellow and
    // slightly lower than its pink neighbours.
    for (int i = 0; i < 3; ++i) {
      Vec2 at{g.c.x + (float(i) - 1) * g.w * 0.3f, g.c.y + g.h * (0.2f + 0.05f * float(i % 2))};
      Color petal = i == 1 ? parseColor("#ffe14d") : parseColor("#ff8fc8");
      for (int k = 0; k < 5; ++k) {
        // The petals are 72 degrees apart, starting straight up. At distance 7 with radius 5.5
        // they leave a small hole in the middle, which the orange disc of radius 4 covers, so it
        // is drawn last.
        Vec2 q = at + rotate({0, -7 * s}, float(k) * 2 * kPi / 5);
        pat.fillColor(
            all, [&](float x, float y) { return sdCircle(x, y, q, 5.5f * s); }, petal);
      }
      pat.fillColor(
          all, [&](float x, float y) { return sdCircle(x, y, at, 4 * s); }, parseColor("#ffa200"));
    }
  }

  // Crystal facets and snowflakes.
  void ice() {
    // The corners of a facet are about 120 degrees apart. With the random shifts, neighbouring
    // corners stay between 1.5 and 2.7 radians apart, less than half a turn, so the triangle
    // always surrounds its centre.
    for (int i = 0; i < 7; ++i) {
      Vec2 at{g.c.x + rng.range(-0.45f, 0.45f) * g.w, g.c.y + rng.range(-0.35f, 0.45f) * g.h};
      float r = rng.range(18, 34) * s;
      float a = rng.range(0, kPi);
      std::vector<Vec2> pts;
      for (int k = 0; k < 3; ++k)
        pts.push_back(at + rotate({r, 0}, a + float(k) * 2.1f + rng.range(-0.3f, 0.3f)));
      pat.fillColor(
          boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts); },
          (i % 2 ? parseColor("#ffffff") : parseColor("#7fd0ea")).withAlpha(0.55f));
    }
    for (int i = 0; i < 4; ++i) {
      Vec2 at{g.c.x + rng.range(-0.3f, 0.3f) * g.w, g.c.y + rng.range(-0.3f, 0.35f) * g.h};
      float r = rng.range(10, 15) * s;
      // Three strokes through the centre, 60 degrees apart, make six arms.
      for (int k = 0; k < 3; ++k) {
        Vec2 d = rotate({r, 0}, float(k) * kPi / 3);
        strokePolyline(pat, {at - d, at + d}, 3 * s, parseColor("#3f9cc4"));
      }
    }
  }

  // Pebbles and a band of little mountains.
  void land() {
    for (int i = 0; i < 16; ++i) {
      Vec2 at{g.c.x + rng.range(-0.45f, 0.45f) * g.w, g.c.y + rng.range(-0.42f, 0.45f) * g.h};
      float rx = rng.range(8, 20) * s, ry = rx * rng.range(0.6f, 1.0f);
      float a = rng.range(0, kPi);
      pat.fillColor(
          all,
          [&](float x, float y) {
            // sdEllipse knows no rotation, so the sampled point is turned about the pebble's
            // centre instead, which tilts the pebble the opposite way.
            Vec2 q = rotate(Vec2{x, y} - at, a) + at;
            return sdEllipse(q.x, q.y, at, rx, ry);
          },
          look.accent.withAlpha(rng.range(0.55f, 0.85f)));
    }
    // The ridge has nine points 0.15 of the width apart, with odd ones as peaks and even ones as
    // valleys, which gives four peaks. The other corners lie far beyond the shell, so just the
    // ridge shows as an edge after clipping.
    std::vector<Vec2> pts = {{g.c.x - g.w, g.c.y + g.h * 0.3f}};
    for (int k = 0; k <= 8; ++k)
      pts.push_back({g.c.x - g.w * 0.6f + float(k) * g.w * 0.15f, g.c.y + g.h * (k % 2 ? 0.12f : 0.24f)});
    pts.push_back({g.c.x + g.w, g.c.y + g.h * 0.3f});
    pts.push_back({g.c.x + g.w, g.c.y + g.h});
    pts.push_back({g.c.x - g.w, g.c.y + g.h});
    pat.fillColor(
        boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts); },
        parseColor("#8a5a30").withAlpha(0.75f));
  }

  // Bands of waves.
  void sea() {
    for (int band = 0; band < 4; ++band) {
      float y0 = g.c.y - g.h * 0.28f + float(band) * g.h * 0.2f;
      // One wave is 46 pixels long on an egg 240 wide, and it scales with the egg.
      float amp = 7 * s, freq = 2 * kPi / (46 * s);
      pat.fill(
          all,
          [&](float x, float y) {
            // The height above or below the curve, less 5 * s, makes a band 10 * s tall. Adding
            // the band number to the phase keeps the four waves from running in step.
            return std::fabs(y - (y0 + amp * std::sin(x * freq + float(band)))) - 5 * s;
          },
          [&](float, float) { return look.accent.withAlpha(0.85f); });
    }
  }

  // Bubbles, and ripples near the bottom.
  void water() {
    for (int i = 0; i < 12; ++i) {
      Vec2 at{g.c.x + rng.range(-0.42f, 0.42f) * g.w, g.c.y + rng.range(-0.38f, 0.42f) * g.h};
      float r = rng.range(6, 17) * s;
      // Taking the absolute distance turns the disc into a ring 4.4 * s thick, centred on radius
      // r.
      pat.fillColor(
          all, [&](float x, float y) { return std::fabs(sdCircle(x, y, at, r)) - 2.2f * s; },
          look.accent.withAlpha(0.9f));
      pat.fillColor(
          all,
          [&](float x, float y) {
            return sdCircle(x, y, {at.x - r * 0.35f, at.y - r * 0.35f}, r * 0.22f);
          },
          look.accent);
    }
    for (int k = 0; k < 2; ++k)
      pat.fill(
          all,
          [&](float x, float y) {
            // The same ring trick on flat ellipses: half-widths are 0.22 and 0.36 of the egg's
            // width, half-heights 0.05 and 0.08 of its height.
            return std::fabs(sdEllipse(x, y, {g.c.x, g.c.y + g.h * 0.32f}, g.w * (0.22f + 0.14f * float(k)),
                                       g.h * (0.05f + 0.03f * float(k)))) -
                   2.5f * s;
          },
          [&](float, float) { return parseColor("#0f7f90").withAlpha(0.6f); });
  }

  // Dunes, a small cactus and a pale sun.
  void desert() {
    // Each dune fills everything below its crest, so they must go from the highest to the lowest,
    // each covering the foot of the one before. A wave is about 239 * s long, roughly one per egg
    // width.
    for (int band = 0; band < 3; ++band) {
      float y0 = g.c.y + g.h * (0.02f + 0.16f * float(band));
      pat.fillBelow([&](float x) { return y0 + 14 * s * std::sin(x / (38 * s) + float(band) * 1.7f); },
                    [&](float, float) {
                      return mix(look.accent, parseColor("#ffcf6a"), float(band) * 0.3f).withAlpha(0.75f);
                    });
    }
    Color cg = parseColor("#4f9a3a");
    Vec2 cc{g.c.x + g.w * 0.12f, g.c.y - g.h * 0.08f};
    // The cactus is laid out in units of u around cc. Each arm is a rising stroke and a crosspiece
    // that meets the trunk at the arm's foot; the right arm sits 2 * u higher than the left.
    float u = 6 * s;
    strokePolyline(pat, {{cc.x, cc.y + 7 * u}, {cc.x, cc.y - 5 * u}}, 4.2f * u, cg);
    strokePolyline(pat, {{cc.x - 4 * u, cc.y + 1 * u}, {cc.x - 4 * u, cc.y - 2 * u}}, 2.4f * u, cg);
    strokePolyline(pat, {{cc.x - 4 * u, cc.y + 1 * u}, {cc.x, cc.y + 1 * u}}, 2.4f * u, cg);
    strokePolyline(pat, {{cc.x + 4 * u, cc.y - 1 * u}, {cc.x + 4 * u, cc.y - 4 * u}}, 2.4f * u, cg);
    strokePolyline(pat, {{cc.x + 4 * u, cc.y - 1 * u}, {cc.x, cc.y - 1 * u}}, 2.4f * u, cg);
    Vec2 sun{g.c.x - g.w * 0.2f, g.c.y - g.h * 0.25f};
    pat.fillColor(
        all, [&](float x, float y) { return sdCircle(x, y, sun, 16 * s); },
        parseColor("#fff4c0").withAlpha(0.9f));
  }

  // Speckles.
  void common() {
    for (int i = 0; i < 28; ++i) {
      Vec2 at{g.c.x + rng.range(-0.45f, 0.45f) * g.w, g.c.y + rng.range(-0.45f, 0.45f) * g.h};
      float r = rng.range(2.5f, 6.5f) * s;
      pat.fillColor(
          all, [&](float x, float y) { return sdCircle(x, y, at, r); },
          look.accent.withAlpha(rng.range(0.35f, 0.7f)));
    }
  }

  // Engraved swirl band and glints.
  void golden() {
    // Both swirl fills follow this same curve: first a dark band 14 * s tall, then a pale one 5 *
    // s tall along its middle. Their sine terms must stay equal, and the dark band must come
    // first.
    float y0 = g.c.y + g.h * 0.08f;
    pat.fill(
        all, [&](float x, float y) { return std::fabs(y - (y0 + 10 * s * std::sin(x / (20 * s)))) - 7 * s; },
        [&](float, float) { return parseColor("#c98500").withAlpha(0.55f); });
    pat.fill(
        all,
        [&](float x, float y) { return std::fabs(y - (y0 + 10 * s * std::sin(x / (20 * s)))) - 2.5f * s; },
        [&](float, float) { return parseColor("#fff1a0").withAlpha(0.8f); });
    // The first two numbers are fractions of the egg's width and height from its centre; the third
    // is a radius in pixels before scaling.
    for (auto [fx, fy, r] : std::vector<std::tuple<float, float, float>>{
             {-0.2f, -0.25f, 22}, {0.25f, 0.3f, 14}, {0.22f, -0.12f, 10}}) {
      Vec2 at{g.c.x + fx * g.w, g.c.y + fy * g.h};
      float rr = r * s;
      auto pts = starPoints(at, rr, rr * 0.18f, 4, 0);
      pat.fillColor(
          boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts) - 1; },
          parseColor("#ffffff").withAlpha(0.95f));
    }
  }
};

// The shell's colour: a soft light from the upper left, or polished metal on the golden egg.
void fillShell(Canvas& out, const ShellSdf& shell, const EggGeom& g, const EggLook& look, bool golden) {
  Box all{0, 0, float(out.width()), float(out.height())};
  Vec2 lightAt{g.c.x - g.w * 0.22f, g.c.y - g.h * 0.28f};
  float reach = g.h * 0.95f;
  out.fill(all, shell, [&](float x, float y) {
    // t is 0 at the light and reaches 1 at 0.95 egg heights away from it.
    float t = clamp01(length(Vec2{x, y} - lightAt) / reach);
    if (golden) {
      // Metallic: bright core, deep band, warm reflected light at the bottom edge.
      Stops st = {{0, parseColor("#fffbe0")},
                  {0.3f, parseColor("#ffd84a")},
                  {0.65f, parseColor("#e09a10")},
                  {0.85f, parseColor("#b06a00")},
                  {1, parseColor("#f2b431")}};
      return sampleStops(st, t);
    }
    // The smoothstep keeps the pure light colour up to t = 0.05; at t = 0.5 the mix is about 46
    // percent dark.
    return mix(look.light, look.dark, smoothstep(0.05f, 1.0f, t));
  });
}

// Rim shading (darker towards the lower right) and a glossy highlight.
void shadeShell(Canvas& out, const ShellSdf& shell, const EggGeom& g, bool golden) {
  Box all{0, 0, float(out.width()), float(out.height())};
  float s = g.scale();
  out.fill(all, shell, [&](float x, float y) {
    // The sign is flipped so that d is the depth inside the shell. The shade is full at the rim
    // and gone at a depth of a fifth of the width.
    float d = -shell(x, y);
    float edge = 1 - smoothstep(0, g.w * 0.2f, d);
    // This is 0.5 at the centre, 0.05 at the far left and 0.95 at the far right, so the rim's
    // opacity goes from about 0.14 on the left to 0.41 on the right.
    float side = clamp01(0.5f + ((x - g.c.x) / g.w + (y - g.c.y) / g.h) * 0.9f);
    return Color{0.05f, 0.02f, 0.1f, edge * (0.12f + 0.3f * side)};
  });
  Vec2 hl{g.c.x - g.w * 0.2f, g.c.y - g.h * 0.25f};
  out.fill(
      all,
      [&](float x, float y) {
        Vec2 q = rotate(Vec2{x, y} - hl, 0.5f) + hl;
        // The larger of two distances is the overlap of their shapes, here the tilted ellipse and
        // the shell shrunk by 4 percent of its width. The gloss thus never touches the rim.
        return std::max(sdEllipse(q.x, q.y, hl, g.w * 0.1f, g.h * 0.16f), shell(x, y) + g.w * 0.04f);
      },
      [&](float, float) {
        return Color{1, 1, 1, golden ? 0.85f : 0.6f};
      },
      6 * s);
  out.fill(
      all,
      [&](float x, float y) {
        return sdCircle(x, y, {hl.x + g.w * 0.05f, hl.y + g.h * 0.19f}, g.w * 0.035f);
      },
      [&](float, float) {
        return Color{1, 1, 1, 0.55f};
      },
      2);
}

}  // namespace

// The order matters: shell, clipped pattern, shading, outline. The shading falls on the pattern
// too, and the outline covers the clipped edge. The last parameter has no effect. The icon kind
// calls this as well.
Canvas eggCanvas(const Params& p, int W, int H, bool) {
  std::string habitat = p.str("habitat", "Common");
  EggLook look = eggLook(habitat);
  // The recipe may replace these two colours; accent and rim stay those of the habitat.
  if (p.has("light")) look.light = p.color("light", look.light);
  if (p.has("dark")) look.dark = p.color("dark", look.dark);
  EggGeom g = eggGeom(p, W, H);
  Canvas out(W, H);
  Box all{0, 0, float(W), float(H)};
  ShellSdf shell{g};
  bool golden = habitat == "Golden";
  fillShell(out, shell, g, look, golden);

  // Habitat pattern, clipped to the shell.
  Canvas pat(W, H);
  // The habitat's name and the recipe's seed fix the pattern, so the same recipe always gives the
  // same egg, and a seed of 0 leaves the name's hash as it is.
  Rng rng(hashString("egg-" + habitat) ^ uint64_t(p.integer("seed", 0)));
  EggPattern(pat, g, look, rng).draw(habitat);
  Canvas mask(W, H);
  mask.fillColor(all, shell, {1, 1, 1, 1});
  // The patterns spill over the shell on purpose, so this must come after all of the pattern is
  // drawn and before it goes onto the egg.
  pat.clipTo(mask);
  out.draw(pat, float(W) / 2, float(H) / 2);

  shadeShell(out, shell, g, golden);
  // Cartoon outline.
  float ow = p.num("outline", std::max(3.0f, g.w * 0.022f));
  out.fillColor(
      all, [&](float x, float y) { return std::fabs(shell(x, y)) - ow / 2; }, look.rim);
  return out;
}

namespace {

Picture eggKind(const Params& p, const Context&) {
  // This canvas just supplies the size, from the recipe or the default; eggCanvas makes its own.
  Canvas size = sizedCanvas(p, 260, 330);
  return {eggCanvas(p, size.width(), size.height(), true), false};
}

Picture crackKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 260, 330);
  int W = out.width(), H = out.height();
  EggGeom g = eggGeom(p, W, H);
  int step = p.integer("step", 1);
  // This check must precede the table lookup below, which uses step - 1 as its index.
  if (step < 1 || step > 5) throw RecipeError("field 'step' must be 1..5");
  Color col = p.color("color", parseColor("#4a2c16"));
  Color glint = p.color("glint", {1, 1, 1, 0.7f});
  // Each step is its own crack; all five together shatter the shell.
  struct Start {
    // Angles are in degrees, and len is a fraction of the egg's width. With y pointing down, step
    // 1 at -60 starts at the upper right, and its heading of 150 leads down and left into the egg.
    float angle, len, dir;
    int segs;
  };
  static const Start starts[5] = {{-60, 0.42f, 150, 5},
                                  {200, 0.45f, 10, 5},
                                  {-110, 0.6f, 80, 7},
                                  {30, 0.5f, 200, 6},
                                  {-10, 0.75f, 175, 8}};
  const Start& st = starts[step - 1];
  Rng rng(hashString("crack" + std::to_string(step)) ^ uint64_t(p.integer("seed", 0)));
  // The start lies on a plain ellipse, not on the true egg outline; the mask at the end cuts off
  // what sticks out.
  Vec2 start{g.c.x + std::cos(st.angle * kPi / 180) * g.w * 0.5f,
             g.c.y + std::sin(st.angle * kPi / 180) * g.h * 0.5f};
  std::vector<Vec2> main;
  crackPoints(rng, start, st.dir, st.len * g.w, st.segs, 0.7f, main);
  std::vector<std::vector<Vec2>> lines = {main};
  // Steps 1 to 5 get 1, 2, 2, 3 and 3 branches. Each leaves the main crack at a point other than
  // its start, within 80 degrees of its heading, and is 35 percent as long.
  for (int b = 0; b < 1 + step / 2; ++b) {
    size_t at = size_t(rng.integer(1, int(main.size()) - 1));
    std::vector<Vec2> br;
    crackPoints(rng, main[at], st.dir + rng.range(-80, 80), st.len * g.w * 0.35f, 3, 0.6f, br);
    lines.push_back(br);
  }
  float w = p.num("width", std::max(3.0f, g.w * 0.03f));
  Canvas layer(W, H);
  // All glints are drawn before all dark lines. In a single pass, a branch's glint would fall
  // across the dark main crack.
  for (const auto& l : lines) {
    std::vector<Vec2> shifted;
    for (auto q : l) shifted.push_back({q.x + w * 0.45f, q.y + w * 0.45f});
    strokePolyline(layer, shifted, w * 0.9f, glint, 0.6f);
  }
  for (const auto& l : lines) strokePolyline(layer, l, w, col, 0.65f);
  Canvas mask(W, H);
  // Adding to the distance shrinks the mask. The inset equals the default outline width, so the
  // crack stops short of the outline, whose inner half is just half as wide.
  float inset = std::max(3.0f, g.w * 0.022f);
  mask.fillColor({0, 0, float(W), float(H)},
                 [&](float x, float y) { return sdEgg(x, y, g.c, g.w, g.h, g.pointy) + inset; },
                 {1, 1, 1, 1});
  layer.clipTo(mask);
  out.draw(layer, float(W) / 2, float(H) / 2);
  return {out, false};
}

}  // namespace

// The icon kind looks up "crack" by this name and throws if it is not registered.
void registerEggKinds(std::vector<Kind>& out) {
  out.push_back({"egg", Output::Sprite, 1, eggKind, nullptr, nullptr, "png"});
  out.push_back({"crack", Output::Sprite, 1, crackKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
