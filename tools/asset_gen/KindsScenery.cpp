// Scenery kinds: "background" (habitat scenes and backdrops) and "prop" (trees, walls, clouds...).
#include <cmath>

#include "tools/asset_gen/Kinds.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;
Color C(const char* h) { return parseColor(h); }

// palette() fills these colours by position, so a new one must go to the same place in both lists.
struct Palette {
  Color skyTop, skyBottom, hillFar, hillNear, grass, grassDark, dirt, sand, sandDark, snow, snowShade, sea,
      seaDeep, foam, sun;
  // Switches more than colours: stars, the crescent moon, dimmer clouds, darker fresh water and
  // the closing tint all depend on it.
  bool night = false;
};

// Starts from the daytime colours and lets a mood replace some of them; "morning" changes four and
// keeps the rest. "noon" and "day" use the base set unchanged, and an unknown mood throws.
Palette palette(const std::string& mood) {
  Palette p{C("#3a9cff"), C("#c8ecff"), C("#8fc6e8"), C("#6cc15a"), C("#7ed957"),
            C("#3f9c3a"), C("#b9824a"), C("#ffd98a"), C("#e9a94a"), C("#ffffff"),
            C("#b8dcf2"), C("#2f8fe0"), C("#1a5fb4"), C("#ffffff"), C("#fff3a0")};
  if (mood == "morning") {
    p.skyTop = C("#6fb8ff"), p.skyBottom = C("#ffe9c8"), p.hillFar = C("#a9c8e8"), p.sun = C("#fff0b0");
  } else if (mood == "sunset") {
    p.skyTop = C("#5a4aa8"), p.skyBottom = C("#ffb46a"), p.hillFar = C("#b07aa0"), p.hillNear = C("#5f9a4a"),
    p.grass = C("#6fbf4a"), p.sea = C("#4a6fc0"), p.sun = C("#ffd27a");
  } else if (mood == "autumn") {
    p.skyTop = C("#58a8f0"), p.skyBottom = C("#e8f4ff"), p.hillNear = C("#c9a43a"), p.grass = C("#a8c94a"),
    p.grassDark = C("#7a9a2a");
  } else if (mood == "spring") {
    p.skyTop = C("#7cc8ff"), p.skyBottom = C("#f0fbff"), p.hillNear = C("#8fe07a"), p.grass = C("#98ec6a");
  } else if (mood == "golden") {
    p.skyTop = C("#ffb03a"), p.skyBottom = C("#fff4c0"), p.hillFar = C("#f0c070"), p.hillNear = C("#a8c040"),
    p.grass = C("#b8d84a"), p.grassDark = C("#7fa030"), p.sun = C("#fffbe0");
  } else if (mood == "night") {
    p.skyTop = C("#070b24"), p.skyBottom = C("#2c3f8a"), p.hillFar = C("#26386e"), p.hillNear = C("#1f4a3a"),
    p.grass = C("#2c6a40"), p.grassDark = C("#1a4a2c"), p.dirt = C("#5a4030"), p.sand = C("#8a7a5a"),
    p.sandDark = C("#6a5a40"), p.snow = C("#c8d8f0"), p.snowShade = C("#7a90c0"), p.sea = C("#1a3a7a"),
    p.seaDeep = C("#0c2050"), p.foam = C("#a8c0f0"), p.sun = C("#f4f0d0");
    p.night = true;
  } else if (mood != "noon" && mood != "day") {
    throw RecipeError("unknown mood \"" + mood + "\" (noon, morning, sunset, autumn, spring, golden, night)");
  }
  return p;
}

// ---- props (shared by the prop kind and the scenes) ---------------------------------------

void cloud(Canvas& c, Vec2 at, float r, const Color& col, float opacity) {
  // The puffs are painted solid on their own layer, which is then laid over the canvas once.
  // Painting them straight onto the canvas at opacity 0.5 would show a denser patch wherever two
  // overlap.
  Canvas layer(c.width(), c.height());
  Box b{at.x - r * 3, at.y - r * 2, at.x + r * 3, at.y + r * 1.5f};
  // Rows hold x offset, y offset and radius in units of r. The outermost puff ends at 2.0 + 0.55 =
  // 2.55 r, inside the box's 3 r; a puff moved further out needs a wider box.
  const float puffs[][3] = {{-1.6f, 0.25f, 0.7f}, {-0.7f, -0.25f, 0.95f}, {0.35f, -0.45f, 1.1f},
                            {1.35f, 0.0f, 0.8f},  {0.0f, 0.3f, 0.9f},     {2.0f, 0.35f, 0.55f}};
  for (const auto& q : puffs)
    layer.fill(
        b,
        [&](float x, float y) {
          return sdCircle(x, y, {at.x + q[0] * r, at.y + q[1] * r}, q[2] * r);
        },
        [&](float, float y) { return mix(col, darken(col, 0.12f), clamp01((y - at.y + r) / (2 * r))); });
  // The layer is as large as the canvas and is placed by its centre, so its pixels land where they
  // were drawn.
  c.draw(layer, float(c.width()) / 2, float(c.height()) / 2, 1, opacity);
}

// base is the foot of the trunk. The crown's top lies at 0.66 h + 1.2 * 0.34 h, about 1.07 h, so
// the tree is slightly taller than h.
void roundTree(Canvas& c, Vec2 base, float h, const Color& leaf, Rng& rng) {
  // Half the trunk's width. The trunk rises to 0.51 h while the crown comes down to about 0.29 h,
  // which hides the join.
  float tw = h * 0.09f;
  Color trunk = C("#8a5a32"), line = darken(leaf, 0.55f);
  Box b{base.x - h, base.y - h * 1.1f, base.x + h, base.y + 4};
  c.fillColor(
      b,
      [&](float x, float y) {
        return sdRoundRect(x, y, {base.x, base.y - h * 0.25f}, tw + 3, h * 0.27f, tw * 0.5f);
      },
      darken(trunk, 0.5f));
  c.fillColor(
      b,
      [&](float x, float y) {
        return sdRoundRect(x, y, {base.x, base.y - h * 0.25f}, tw, h * 0.26f, tw * 0.5f);
      },
      trunk);
  Vec2 cc{base.x, base.y - h * 0.66f};
  float r = h * 0.34f;
  // Discs of the crown as x offset, y offset and radius, in units of r around cc.
  const float blobs[][3] = {{0, -0.2f, 1.0f},
                            {-0.62f, 0.2f, 0.72f},
                            {0.62f, 0.22f, 0.74f},
                            {-0.3f, 0.45f, 0.6f},
                            {0.3f, 0.5f, 0.6f}};
  // All dark discs, 3 pixels larger, go down before any leaf disc. The line therefore survives
  // just around the joined shape and not between the discs.
  for (const auto& q : blobs)
    c.fillColor(
        b,
        [&](float x, float y) {
          return sdCircle(x, y, {cc.x + q[0] * r, cc.y + q[1] * r}, q[2] * r + 3);
        },
        line);
  for (const auto& q : blobs)
    c.fill(
        b,
        [&](float x, float y) {
          return sdCircle(x, y, {cc.x + q[0] * r, cc.y + q[1] * r}, q[2] * r);
        },
        [&](float x, float y) {
          return mix(lighten(leaf, 0.25f), darken(leaf, 0.2f),
                     clamp01((y - cc.y + r) / (2.2f * r) + (x - cc.x) / (6 * r)));
        });
  // Light spots on the leaves. Braces evaluate left to right, so x takes its random number before
  // y.
  for (int i = 0; i < 5; ++i) {
    Vec2 at{cc.x + rng.range(-0.7f, 0.7f) * r, cc.y + rng.range(-0.5f, 0.5f) * r};
    c.fillColor(
        b, [&](float x, float y) { return sdCircle(x, y, at, r * 0.09f); },
        lighten(leaf, 0.4f).withAlpha(0.7f));
  }
}

// The foot stands at base. Three tiers are drawn from the top down, so a lower tier covers the
// bottom edge of the one above.
void pineTree(Canvas& c, Vec2 base, float h, const Color& leaf, bool snowy) {
  Box b{base.x - h, base.y - h * 1.1f, base.x + h, base.y + 4};
  c.fillColor(
      b,
      [&](float x, float y) {
        return sdRoundRect(x, y, {base.x, base.y - h * 0.08f}, h * 0.05f, h * 0.1f, 2);
      },
      C("#6a4024"));
  for (int k = 0; k < 3; ++k) {
    // For k = 0, 1, 2 the tiers span 1.0 to 0.45 h, 0.78 to 0.28 h and 0.56 to 0.11 h above the
    // base, so neighbours overlap, while the half width grows from 0.2 to 0.38 h. The trunk
    // reaches 0.18 h and disappears under the lowest tier.
    float top = base.y - h * (1.0f - 0.22f * float(k)), bot = base.y - h * (0.45f - 0.17f * float(k));
    float hw = h * (0.2f + 0.09f * float(k));
    std::vector<Vec2> t = {{base.x, top}, {base.x + hw, bot}, {base.x - hw, bot}};
    c.fillColor(
        boundsOf(t, 6), [&](float x, float y) { return sdPolygon(x, y, t) - 3; }, darken(leaf, 0.5f));
    c.fill(
        boundsOf(t, 6), [&](float x, float y) { return sdPolygon(x, y, t); },
        [&](float x, float) { return x < base.x ? lighten(leaf, 0.12f) : darken(leaf, 0.1f); });
    if (snowy) {
      // The cap's outer corners lie 45% of the way down the tier and 45% of its half width out,
      // exactly on the slopes. The middle point is higher, at 38%, which notches the lower edge.
      std::vector<Vec2> s = {{base.x, top},
                             {base.x + hw * 0.45f, top + (bot - top) * 0.45f},
                             {base.x, top + (bot - top) * 0.38f},
                             {base.x - hw * 0.45f, top + (bot - top) * 0.45f}};
      c.fillColor(
          boundsOf(s, 4), [&](float x, float y) { return sdPolygon(x, y, s); }, C("#ffffff"));
    }
  }
}

void palmTree(Canvas& c, Vec2 base, float h) {
  Box b{base.x - h, base.y - h * 1.2f, base.x + h, base.y + 4};
  Vec2 top{base.x + h * 0.15f, base.y - h * 0.85f};
  // The trunk is eight short pieces in alternating browns. Height grows with t but the sideways
  // shift with t squared, so it starts upright and bends to the right: halfway up, it has made a
  // quarter of the shift.
  for (int i = 0; i < 8; ++i) {
    float t0 = float(i) / 8, t1 = float(i + 1) / 8;
    Vec2 a{base.x + (top.x - base.x) * t0 * t0, base.y + (top.y - base.y) * t0},
        e{base.x + (top.x - base.x) * t1 * t1, base.y + (top.y - base.y) * t1};
    c.fillColor(
        b, [&](float x, float y) { return sdSegment(x, y, a, e, h * 0.045f); },
        i % 2 ? C("#a8703a") : C("#8a5a2a"));
  }
  for (int k = 0; k < 6; ++k) {
    // Fans the six fronds evenly to about 79 degrees on either side of straight up.
    float ang = -kPi / 2 + (float(k) - 2.5f) * 0.55f;
    // y grows downwards, so adding 0.6 makes the leaves droop: the inner tips still end about 0.15
    // h above the crown, the outermost about 0.17 h below it.
    Vec2 tip = top + Vec2{std::cos(ang), std::sin(ang) + 0.6f} * (h * 0.42f);
    // Lifting the midpoint above the straight line arches the frond, drawn as two pieces.
    Vec2 mid = (top + tip) * 0.5f + Vec2{0, -h * 0.06f};
    for (auto [p0, p1] : {std::pair{top, mid}, std::pair{mid, tip}}) {
      c.fillColor(
          b, [&, p0, p1](float x, float y) { return sdSegment(x, y, p0, p1, h * 0.05f); }, C("#2f8f3a"));
      c.fillColor(
          b, [&, p0, p1](float x, float y) { return sdSegment(x, y, p0, p1, h * 0.025f); }, C("#5fc04a"));
    }
  }
}

void cactus(Canvas& c, Vec2 base, float h) {
  Box b{base.x - h, base.y - h * 1.1f, base.x + h, base.y + 4};
  Color g = C("#4f9a3a"), line = C("#25561c");
  // The whole plant is measured in tenths of its height.
  float u = h / 10;
  auto arm = [&](Vec2 a, Vec2 e, float w, const Color& col) {
    c.fillColor(
        b, [&](float x, float y) { return sdSegment(x, y, a, e, w); }, col);
  };
  // The first pass paints every part in the dark colour, 0.35 u fatter, and the second paints the
  // green on top. Doing it part by part would leave dark lines where the arms meet the stem.
  for (int pass = 0; pass < 2; ++pass) {
    Color col = pass ? g : line;
    float grow = pass ? 0 : u * 0.35f;
    arm({base.x, base.y - u}, {base.x, base.y - 9 * u}, 1.5f * u + grow, col);
    // A side arm is an upright piece plus a horizontal one back to the stem, both starting at the
    // elbow. The left elbow sits at 4 u and the right one at 5.5 u.
    arm({base.x - 3 * u, base.y - 4 * u}, {base.x - 3 * u, base.y - 6.5f * u}, 0.9f * u + grow, col);
    arm({base.x - 3 * u, base.y - 4 * u}, {base.x, base.y - 4 * u}, 0.9f * u + grow, col);
    arm({base.x + 3 * u, base.y - 5.5f * u}, {base.x + 3 * u, base.y - 8 * u}, 0.9f * u + grow, col);
    arm({base.x + 3 * u, base.y - 5.5f * u}, {base.x, base.y - 5.5f * u}, 0.9f * u + grow, col);
  }
  arm({base.x - 0.5f * u, base.y - 2 * u}, {base.x - 0.5f * u, base.y - 8.5f * u}, 0.3f * u,
      lighten(g, 0.3f));
}

void rock(Canvas& c, Vec2 base, float r, const Color& col) {
  Box b{base.x - r * 2, base.y - r * 2, base.x + r * 2, base.y + 2};
  auto sd = [&](float x, float y) {
    // Taking the larger of two distances keeps the overlap of both shapes: the ellipse is cut flat
    // at the ground line, so base is the middle of the rock's foot.
    return std::max(sdEllipse(x, y, {base.x, base.y}, r * 1.2f, r * 0.9f), y - base.y);
  };
  c.fillColor(
      b, [&](float x, float y) { return sd(x, y) - 3; }, darken(col, 0.5f));
  c.fill(b, sd, [&](float x, float y) {
    // Light comes from the upper left. On the ground line the blend is 0.3 at one r left of the
    // middle and is already clamped to 1 at one r right.
    return mix(lighten(col, 0.25f), darken(col, 0.15f),
               clamp01((x - base.x + r) / (2.4f * r) + (y - base.y) / (3 * r) + 0.3f));
  });
}

// Outlines first and leaves second, as in roundTree, with every disc cut off at the ground line.
void bush(Canvas& c, Vec2 base, float r, const Color& leaf, Rng& rng) {
  Box b{base.x - r * 3, base.y - r * 2.2f, base.x + r * 3, base.y + 2};
  const float blobs[][3] = {{-1.1f, -0.5f, 0.75f}, {0, -0.85f, 1.0f}, {1.1f, -0.5f, 0.78f}};
  for (const auto& q : blobs)
    c.fillColor(
        b,
        [&](float x, float y) {
          return std::max(sdCircle(x, y, {base.x + q[0] * r, base.y + q[1] * r}, q[2] * r + 3), y - base.y);
        },
        darken(leaf, 0.5f));
  for (const auto& q : blobs)
    c.fill(
        b,
        [&](float x, float y) {
          return std::max(sdCircle(x, y, {base.x + q[0] * r, base.y + q[1] * r}, q[2] * r), y - base.y);
        },
        [&](float, float y) {
          return mix(lighten(leaf, 0.2f), darken(leaf, 0.15f), clamp01((y - base.y + 2 * r) / (2 * r)));
        });
  // Three blossoms, each taking two random numbers, x and then height.
  for (int i = 0; i < 3; ++i) {
    Vec2 f{base.x + rng.range(-1.3f, 1.3f) * r, base.y - rng.range(0.3f, 1.3f) * r};
    c.fillColor(
        b, [&](float x, float y) { return sdCircle(x, y, f, r * 0.12f); },
        i % 2 ? C("#ff6fa8") : C("#fff27a"));
  }
}

// Five blades fan out from nearly one spot: for h = 20 the roots lie within about 3 pixels of the
// middle, plus the blade's width, and the tips within about 9. Each blade takes two random
// numbers, so a tuft uses ten.
void grassTuft(Canvas& c, Vec2 base, float h, const Color& col, Rng& rng) {
  for (int k = 0; k < 5; ++k) {
    float lean = (float(k) - 2) * h * 0.18f + rng.range(-2, 2);
    std::vector<Vec2> blade = {{base.x + (float(k) - 2) * h * 0.08f - h * 0.05f, base.y},
                               {base.x + lean, base.y - h * rng.range(0.7f, 1.0f)},
                               {base.x + (float(k) - 2) * h * 0.08f + h * 0.05f, base.y}};
    c.fillColor(
        boundsOf(blade), [&](float x, float y) { return sdPolygon(x, y, blade); },
        k % 2 ? col : darken(col, 0.15f));
  }
}

// at is the centre of the blossom, not the foot; the stem hangs 4 r below it and is drawn first,
// so petals and centre cover its upper end.
void flower(Canvas& c, Vec2 at, float r, const Color& petal) {
  Box b{at.x - r * 3, at.y - r * 3, at.x + r * 3, at.y + r * 6};
  c.fillColor(
      b,
      [&](float x, float y) {
        return sdSegment(x, y, at, {at.x, at.y + r * 4}, r * 0.25f);
      },
      C("#3f9c3a"));
  for (int k = 0; k < 5; ++k) {
    // Petals sit 72 degrees apart on a circle of radius r. Neighbouring centres are about 1.18 r
    // apart and the discs 1.44 r wide, so the ring closes without gaps.
    Vec2 q = at + rotate({0, -r}, float(k) * 2 * kPi / 5);
    c.fillColor(
        b, [&](float x, float y) { return sdCircle(x, y, q, r * 0.72f); }, petal);
  }
  c.fillColor(
      b, [&](float x, float y) { return sdCircle(x, y, at, r * 0.55f); }, C("#ffb400"));
}

// Draws the moon instead of the sun when the palette is set to night. In both cases the glow comes
// before the disc, so the disc stays solid.
void drawSun(Canvas& c, Vec2 at, float r, const Palette& pal) {
  Box b{at.x - r * 3, at.y - r * 3, at.x + r * 3, at.y + r * 3};
  if (pal.night) {
    c.fill(
        b, [&](float x, float y) { return sdCircle(x, y, at, r * 2.2f); },
        [&](float x, float y) {
          // The glow falls off with the square of the distance left to its rim: 0.25 in the
          // centre, 0.06 halfway out and 0 at the edge, so no border shows.
          return pal.sun.withAlpha(0.25f * std::pow(1 - clamp01(length(Vec2{x, y} - at) / (r * 2.2f)), 2.0f));
        });
    // Crescent: a disc minus an offset disc.
    c.fillColor(
        b,
        [&](float x, float y) {
          // The disc taken away lies up and to the right, which leaves the lit part at the lower
          // left.
          return std::max(sdCircle(x, y, at, r),
                          -sdCircle(x, y, {at.x + r * 0.45f, at.y - r * 0.25f}, r * 0.82f));
        },
        pal.sun);
    return;
  }
  c.fill(
      b, [&](float x, float y) { return sdCircle(x, y, at, r * 2.6f); },
      [&](float x, float y) {
        return pal.sun.withAlpha(0.45f * std::pow(1 - clamp01(length(Vec2{x, y} - at) / (r * 2.6f)), 2.0f));
      });
  c.fillColor(
      b, [&](float x, float y) { return sdCircle(x, y, at, r); }, lighten(pal.sun, 0.5f));
}

// Scatters stars between the top edge and yMax. Every ninth is a larger pointed star. The others
// take one more random number for their brightness, so changing that rhythm shifts all later draws
// from rng.
void stars(Canvas& c, float yMax, Rng& rng) {
  for (int i = 0; i < 140; ++i) {
    Vec2 at{rng.range(0, float(c.width())), rng.range(0, yMax)};
    float r = rng.range(0.8f, 2.6f);
    if (i % 9 == 0) {
      auto pts = starPoints(at, r * 3.5f, r * 0.7f, 4, 0);
      c.fillColor(boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts); }, {1, 1, 0.9f, 0.95f});
    } else {
      c.fillColor({at.x - 4, at.y - 4, at.x + 4, at.y + 4},
                  [&](float x, float y) { return sdCircle(x, y, at, r); }, {1, 1, 1, rng.range(0.5f, 1.0f)});
    }
  }
}

// at is the point where the wings meet, the lowest of the five. The line is left open, so the loop
// stops one short of the last point.
void birdV(Canvas& c, Vec2 at, float r, const Color& col) {
  std::vector<Vec2> pts = {{at.x - r, at.y - r * 0.3f},
                           {at.x - r * 0.5f, at.y - r * 0.45f},
                           {at.x, at.y},
                           {at.x + r * 0.5f, at.y - r * 0.45f},
                           {at.x + r, at.y - r * 0.3f}};
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    c.fillColor(
        {at.x - r - 4, at.y - r - 4, at.x + r + 4, at.y + 4},
        [&](float x, float y) { return sdSegment(x, y, pts[i], pts[i + 1], r * 0.1f); }, col);
}

// The weights 0.6 and 0.4 add up to 1, so the result stays within amp of base: base 100 and amp 10
// give 90 to 110. The second wave is shorter by an uneven factor, which makes the repetition hard
// to see. Callers vary phase to get different hills.
float hillCurve(float x, float base, float amp, float wave, float phase) {
  return base +
         amp * (0.6f * std::sin(x / wave + phase) + 0.4f * std::sin(x / (wave * 0.47f) + phase * 1.7f));
}

// ---- the habitat scenes -------------------------------------------------------------------

void underwater(Canvas& c, Rng& rng, const Palette& pal) {
  // Paints from back to front: water, light rays, sea floor, plants and corals, then bubbles and
  // fish. The random draws follow the same order, so moving a block alters the scene for a given
  // seed.
  float W = float(c.width()), H = float(c.height());
  c.paintAll([&](float, float y) { return mix(C("#3fd2ff"), C("#0a3282"), clamp01(y / H)); });
  // Laid over the bare water before anything else is drawn, so the tint does not touch the floor,
  // plants and fish.
  if (pal.night) c.paintAll([&](float, float) { return Color{0.02f, 0.02f, 0.12f, 0.45f}; });
  // A ray widens from 2 w at the surface to 3 w at 80% of the depth and leans by up to 0.35 of the
  // height. Its alpha fades from 0.16 to 0 on the way, so the lower edge does not show.
  for (int i = 0; i < 9; ++i) {
    float x0 = rng.range(0, W), w = rng.range(30, 90), lean = rng.range(-0.35f, 0.35f);
    std::vector<Vec2> ray = {
        {x0 - w, 0}, {x0 + w, 0}, {x0 + w * 2.5f + lean * H, H * 0.8f}, {x0 - w * 0.5f + lean * H, H * 0.8f}};
    c.fill(
        boundsOf(ray), [&](float x, float y) { return sdPolygon(x, y, ray); },
        [&](float, float y) {
          return Color{1, 1, 1, 0.16f * (1 - clamp01(y / (H * 0.8f)))};
        },
        20);
  }
  // Sandy floor, rocks, coral, seaweed, bubbles, little fish shapes.
  c.fillBelow([&](float x) { return hillCurve(x, H * 0.84f, H * 0.025f, W * 0.12f, 1.3f); },
              [&](float, float y) {
                return mix(C("#f2d48a"), C("#c89a50"), clamp01((y - H * 0.82f) / (H * 0.18f)));
              });
  for (int i = 0; i < 5; ++i)
    rock(c, {rng.range(0, W), H * rng.range(0.86f, 0.95f)}, rng.range(30, 70), C("#7a8aa0"));
  for (int i = 0; i < 12; ++i) {
    float x = rng.range(0, W), h = rng.range(H * 0.12f, H * 0.3f), y0 = H * rng.range(0.88f, 0.98f);
    // Eleven points from the root upwards, swaying by up to 18 pixels. The stem's own x enters the
    // sine as a phase, so the stems do not sway in step.
    std::vector<Vec2> pts;
    for (int k = 0; k <= 10; ++k)
      pts.push_back({x + 18 * std::sin(float(k) * 0.9f + x), y0 - h * float(k) / 10});
    // Ten pieces that taper from radius 9 at the root to 2.25 at the tip. The divisor 12, larger
    // than the number of pieces, keeps the tip from vanishing.
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      c.fillColor(
          {x - 60, y0 - h - 20, x + 60, y0 + 10},
          [&](float px, float py) { return sdSegment(px, py, pts[k], pts[k + 1], 9 * (1 - float(k) / 12)); },
          i % 3 ? C("#2fae5a") : C("#1f8a7a"));
  }
  // A coral is five branches spread up to 0.7 radians to either side of upright, with a knob on
  // each tip. Branches are at most 120 long and knobs have radius 14, so they fit the 140-pixel
  // box; longer branches would need a larger one.
  for (int i = 0; i < 6; ++i) {
    Vec2 base{rng.range(0, W), H * rng.range(0.9f, 0.97f)};
    Color coral = i % 2 ? C("#ff6f8f") : C("#ff9f4a");
    for (int k = 0; k < 5; ++k) {
      Vec2 tip = base + rotate({0, -rng.range(60, 120)}, (float(k) - 2) * 0.35f);
      c.fillColor(
          {base.x - 140, base.y - 140, base.x + 140, base.y + 10},
          [&](float x, float y) { return sdSegment(x, y, base, tip, 11); }, coral);
      c.fillColor(
          {base.x - 140, base.y - 140, base.x + 140, base.y + 10},
          [&](float x, float y) { return sdCircle(x, y, tip, 14); }, lighten(coral, 0.2f));
    }
  }
  for (int i = 0; i < 60; ++i) {
    Vec2 at{rng.range(0, W), rng.range(0, H * 0.85f)};
    float r = rng.range(4, 16);
    // The absolute value of the distance turns the disc into an outline: everything within 1.6
    // pixels of the circle is painted, a ring about 3 pixels thick.
    c.fillColor({at.x - r - 3, at.y - r - 3, at.x + r + 3, at.y + r + 3},
                [&](float x, float y) { return std::fabs(sdCircle(x, y, at, r)) - 1.6f; }, {1, 1, 1, 0.55f});
    // A small highlight in the upper left quarter, which is all this box covers.
    c.fillColor({at.x - r, at.y - r, at.x, at.y},
                [&](float x, float y) {
                  return sdCircle(x, y, {at.x - r * 0.35f, at.y - r * 0.35f}, r * 0.25f);
                },
                {1, 1, 1, 0.7f});
  }
  for (int i = 0; i < 7; ++i) {
    Vec2 at{rng.range(0, W), rng.range(H * 0.15f, H * 0.7f)};
    float r = rng.range(14, 26);
    Color f = C("#0d2a6a").withAlpha(0.45f);
    c.fillColor(
        {at.x - r * 3, at.y - r * 2, at.x + r * 3, at.y + r * 2},
        [&](float x, float y) { return sdEllipse(x, y, at, r * 1.6f, r); }, f);
    // The tail is on the right, so these fish face left. It starts at 1.3 r, inside the body's 1.6
    // r, so that no gap opens between them.
    std::vector<Vec2> tail = {
        {at.x + r * 1.3f, at.y}, {at.x + r * 2.6f, at.y - r * 0.9f}, {at.x + r * 2.6f, at.y + r * 0.9f}};
    c.fillColor(
        boundsOf(tail), [&](float x, float y) { return sdPolygon(x, y, tail); }, f);
  }
}

// Which habitats a landscape shows, from its letter codes.
struct Habitats {
  bool air, grass, ice, land, sea, freshWater, desert;

  // Order and repetition of the letters make no difference. Unknown letters would be ignored here;
  // backgroundKind refuses them beforehand.
  explicit Habitats(const std::string& codes)
      : air(has(codes, 'A')),
        grass(has(codes, 'G')),
        ice(has(codes, 'I')),
        land(has(codes, 'L')),
        sea(has(codes, 'S')),
        freshWater(has(codes, 'W')),
        desert(has(codes, 'D')) {}
  // Green country: the meadow, the land or both.
  bool green() const { return grass || land; }
  // Any habitat that stands on firm ground.
  bool ground() const { return grass || land || ice || desert; }

 private:
  static bool has(const std::string& codes, char k) { return codes.find(k) != std::string::npos; }
};

// A stretch of the picture's width, left to right.
struct Span {
  float x0 = 0, x1 = 0;
  // Both ends are excluded, so an unset span of 0 to 0 holds no point. The detail painters rely on
  // that in views without sand or snow.
  bool holds(float x) const { return x > x0 && x < x1; }
};

// One landscape being drawn, band by band from the sky down. The order of the bands is the
// order of the random draws: changing it changes every scene.
struct Landscape {
  // These references are not owned: canvas, random source, palette and mood must outlive the
  // object. backgroundKind keeps them as local variables for the whole call.
  Canvas& c;
  Rng& rng;
  const Palette& pal;
  const std::string& mood;
  Habitats has;
  float W, H;
  // This and the next fields are set by draw() as it goes, and later bands read them, so the band
  // methods work only in draw()'s order.
  float horizon = 0;
  bool seaRight = false;  // where the sea lies when land shares the view
  float seaBottom = 0;
  float groundTop = 0;
  // Set by groundBand; desertDetails, snowDetails and meadowDetails must run after it.
  Span desertSide, snowSide;  // where dunes and snow cover the ground

  Landscape(Canvas& canvas, const std::string& codes, Rng& r, const Palette& p, const std::string& m)
      : c(canvas), rng(r), pal(p), mood(m), has(codes), W(float(canvas.width())), H(float(canvas.height())) {}

  void draw() {
    horizon = H * rng.range(0.4f, 0.46f);
    sky();
    farBand();
    // This number is drawn even when there is no sea in the view.
    seaRight = rng.uniform() < 0.5f;
    // With land in view the sea ends at 72% of the height. The ground line starts at 55 to 60%, so
    // the land overlaps the water and no gap opens.
    seaBottom = has.ground() ? H * 0.72f : H;
    if (has.sea) seaBand();
    // For codes such as "AS" the scene is complete here; everything below needs groundTop and a
    // ground to stand on.
    if (!has.ground()) return;
    groundTop = H * rng.range(0.55f, 0.6f);
    if (has.green()) nearHills();
    groundBand();
    if (has.desert) desertDetails();
    if (has.ice) snowDetails();
    // Comes after sand and snow have been laid, so that it cuts through them, and before the
    // plants, which are then drawn over its edges.
    if (has.freshWater) freshWater();
    if (has.grass) meadowDetails();
    if (has.land) landDetails();
    // Painted last, so it darkens everything already on the canvas; its alpha rises from 0.18 at
    // the top to 0.28 at the bottom.
    if (pal.night)
      c.paintAll([&](float, float y) { return Color{0.02f, 0.03f, 0.15f, 0.18f + 0.1f * clamp01(y / H)}; });
  }

  // 0 on the land side, 1 on the sea side.
  float coast(float x) const {
    // Without both sea and land there is no shore, and 0 leaves the curves that add this value
    // unchanged. Otherwise it ramps over the middle of the picture: for W = 1000 with the sea on
    // the right it is 0 up to x = 380, 0.5 at 500 and 1 from 620.
    if (!has.sea || !has.ground()) return 0.0f;
    return seaRight ? smoothstep(W * 0.38f, W * 0.62f, x) : 1 - smoothstep(W * 0.38f, W * 0.62f, x);
  }

  // ---- sky: sun or moon, stars, clouds and birds

  void sky() {
    // Reaches its lower colour at the horizon and keeps it down to the bottom edge; later bands
    // paint over that part.
    c.paintAll([&](float, float y) { return mix(pal.skyTop, pal.skyBottom, clamp01(y / horizon)); });
    if (pal.night) stars(c, horizon, rng);
    bool sunLeft = rng.uniform() < 0.5f;
    // The sun keeps to the outer parts, 15 to 30% from either side, and clear of the middle.
    drawSun(c, {W * (sunLeft ? rng.range(0.15f, 0.3f) : rng.range(0.7f, 0.85f)), H * rng.range(0.08f, 0.16f)},
            W * (pal.night ? 0.05f : 0.06f), pal);
    if (mood == "golden") goldenRays();
    if (has.air) {
      int n = rng.integer(4, 7);
      for (int i = 0; i < n; ++i)
        cloud(c, {rng.range(0.05f, 0.95f) * W, rng.range(0.06f, 0.8f) * horizon},
              rng.range(0.04f, 0.075f) * W, pal.night ? C("#8090c0") : C("#ffffff"),
              pal.night ? 0.5f : 0.95f);
      // Birds fly by day only, and only in views with the air habitat.
      if (!pal.night)
        for (int i = 0; i < 5; ++i)
          birdV(c, {rng.range(0.2f, 0.8f) * W, rng.range(0.2f, 0.6f) * horizon}, rng.range(12, 20),
                C("#34405a"));
    } else {
      // Without the air habitat the sky stays clear and hazy.
      c.paintAll([&](float, float y) { return Color{1, 1, 1, 0.25f * clamp01(y / horizon)}; });
    }
  }

  void goldenRays() {
    // Fourteen narrow wedges spread around a fixed point near the top centre, not around the sun's
    // random place. Each is 0.16 radians wide with about 0.45 between their centre lines, so sky
    // stays visible between them.
    for (int k = 0; k < 14; ++k) {
      float a = float(k) * 2 * kPi / 14;
      Vec2 o{W * 0.5f, H * 0.12f};
      std::vector<Vec2> ray = {o, o + Vec2{std::cos(a - 0.08f), std::sin(a - 0.08f)} * W,
                               o + Vec2{std::cos(a + 0.08f), std::sin(a + 0.08f)} * W};
      c.fill(
          boundsOf(ray), [&](float x, float y) { return sdPolygon(x, y, ray); },
          [&](float, float) {
            return Color{1, 1, 0.85f, 0.12f};
          },
          8);
    }
  }

  // ---- far band: snowy mountains, distant hills, far dunes

  void farBand() {
    // Mountains take the place of green hills when the view has both ice and green country; far
    // dunes can join either.
    if (has.ice) {
      snowyMountains();
    } else if (has.green()) {
      float ph = rng.range(0, 6);
      c.fillBelow([&](float x) { return hillCurve(x, horizon - H * 0.035f, H * 0.03f, W * 0.1f, ph); },
                  [&](float, float) { return pal.hillFar; });
    }
    if (has.desert) {
      float ph = rng.range(0, 6);
      // Without green country the dunes go to the right and no random number is used. Otherwise a
      // draw picks the side. They cover 55% of the width, slightly more than half.
      bool right = !has.green() || rng.uniform() < 0.5f;
      float x0 = right ? W * 0.45f : 0, x1 = right ? W : W * 0.55f;
      c.fillBelow([&](float x) { return hillCurve(x, horizon - H * 0.02f, H * 0.025f, W * 0.07f, ph); },
                  [&](float, float) { return lighten(pal.sandDark, 0.2f); }, x0, x1);
    }
  }

  void snowyMountains() {
    // The outline runs from a lower corner through peak, valley, peak, valley and so on. It starts
    // left of the picture and continues until it is past the right edge, so the range is not cut
    // off inside the view.
    std::vector<Vec2> m = {{0, horizon + 20}};
    float x = -40;
    while (x < W + 200) {
      // Peaks rise 18 to 30% of the picture's height above the horizon, valleys 2 to 8%. The
      // colour blend spans the same 30%, so high summits are the whitest.
      float pw = rng.range(160, 300), ph = rng.range(0.18f, 0.3f) * H;
      m.push_back({x + pw / 2, horizon - ph});
      m.push_back({x + pw, horizon - rng.range(0.02f, 0.08f) * H});
      x += pw;
    }
    m.push_back({W + 200, horizon + 20});
    c.fill(
        boundsOf(m), [&](float px, float py) { return sdPolygon(px, py, m); },
        [&](float, float y) {
          return mix(pal.snow, pal.snowShade, clamp01((y - horizon + 0.3f * H) / (0.3f * H)));
        });
    // Index 0 is the corner, so odd indices are peaks and the next point is the valley to the
    // right. The shade triangle joins the peak, that valley and the point straight below the peak,
    // darkening the right-hand slope.
    for (size_t k = 1; k + 2 < m.size(); k += 2) {
      Vec2 top = m[k];
      std::vector<Vec2> shade = {top, m[k + 1], {top.x, m[k + 1].y}};
      c.fillColor(
          boundsOf(shade), [&](float px, float py) { return sdPolygon(px, py, shade); },
          pal.snowShade.withAlpha(0.6f));
    }
  }

  // ---- the sea reaches to the horizon: on the whole width with no land, else on one side of it

  void seaBand() {
    // The water is painted across the full width even when land is in view; the land bands drawn
    // later cover their share of it.
    float x0 = 0, x1 = W, seaTop = horizon;
    c.fill(
        {x0, seaTop, x1, seaBottom},
        [&](float x, float y) {
          return std::max({seaTop - y, y - seaBottom - 30, x0 - x, x - x1});
        },
        [&](float, float y) { return mix(pal.sea, pal.seaDeep, clamp01((y - seaTop) / (H * 0.5f))); });
    // Rows come closer to the viewer as the number grows: the wave height rises from 4 to 19.6
    // pixels, the length factor from 26 to 104 and the half thickness from 1.5 to 4.75. This gives
    // the flat colour its depth.
    for (int row = 0; row < 14; ++row) {
      float y0 = seaTop + 18 + float(row) * (seaBottom - seaTop) / 13.0f;
      float amp = 4 + float(row) * 1.2f, wave = 26 + float(row) * 6;
      float ph = rng.range(0, 6);
      c.fill(
          {x0, y0 - amp - 8, x1, y0 + amp + 8},
          [&](float x, float y) {
            float crest = y0 + amp * std::sin(x / wave + ph);
            // A second wave, five times longer, breaks the crest into dashes. Where it falls below
            // 0.1 the distance becomes 10, which lies outside the shape, so nothing is painted.
            float seg = std::sin(x / (wave * 5) + ph * 3);
            return std::max(std::fabs(y - crest) - (1.5f + float(row) * 0.25f), seg < 0.1f ? 10.0f : -1.0f);
          },
          [&](float, float) { return pal.foam.withAlpha(0.7f); });
    }
    sailingBoat(seaTop);
    if (!has.ground()) openSeaShore();
  }

  // A sailing boat far away, on the open water.
  void sailingBoat(float seaTop) {
    // With land in view the boat stays at least 70% across on the sea's side, beyond the 62% where
    // the coast ramp ends, so it does not sail on land.
    float bx = has.ground() ? (seaRight ? W * rng.range(0.7f, 0.9f) : W * rng.range(0.1f, 0.3f))
                            : W * rng.range(0.25f, 0.75f);
    Vec2 b{bx, seaTop + 30};
    std::vector<Vec2> hull = {{b.x - 40, b.y}, {b.x + 40, b.y}, {b.x + 28, b.y + 16}, {b.x - 28, b.y + 16}};
    c.fillColor(
        boundsOf(hull), [&](float x, float y) { return sdPolygon(x, y, hull); }, C("#8a4a2a"));
    std::vector<Vec2> sail = {{b.x + 2, b.y - 70}, {b.x + 2, b.y - 6}, {b.x + 42, b.y - 6}};
    c.fillColor(
        boundsOf(sail), [&](float x, float y) { return sdPolygon(x, y, sail); }, C("#fff8ec"));
  }

  // Open sea: an island with a palm and a sandbar in the foreground.
  void openSeaShore() {
    // The centre of an ellipse that is cut flat 6 pixels below it. Island and palm have fixed
    // pixel sizes and do not grow with the canvas.
    Vec2 isl{W * rng.range(0.2f, 0.8f), horizon + H * 0.06f};
    c.fillColor(
        {isl.x - 200, isl.y - 40, isl.x + 200, isl.y + 40},
        [&](float x, float y) { return std::max(sdEllipse(x, y, isl, 160, 34), y - isl.y - 6); }, pal.sand);
    palmTree(c, {isl.x + 20, isl.y - 10}, 200);
    c.fillBelow(
        [&](float x) { return hillCurve(x, H * 0.9f, H * 0.02f, W * 0.2f, 0.7f); },
        [&](float, float y) { return mix(pal.sand, pal.sandDark, clamp01((y - H * 0.88f) / (H * 0.12f))); });
    // Shells lie at 93% of the height or lower, while the sandbar's edge never sinks below 92%, so
    // all of them rest on sand.
    for (int i = 0; i < 6; ++i) {
      Vec2 sh{rng.range(0, W), H * rng.range(0.93f, 0.98f)};
      auto pts = starPoints(sh, 18, 8, 5, rng.range(0, 1));
      c.fillColor(
          boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts) - 2; },
          i % 2 ? C("#ff8a5a") : C("#ffd0e0"));
    }
  }

  // ---- near hills of the land habitat, with trees on them

  void nearHills() {
    float ph = rng.range(0, 6);
    // Shared by the hill fill and the trees, so that the trees stand on the slope. The coast term
    // pushes the curve down by a whole picture height on the sea side, out of view, which leaves
    // the water open.
    auto near = [&](float x) {
      return hillCurve(x, (horizon + groundTop) / 2, H * 0.045f, W * 0.16f, ph) + coast(x) * H;
    };
    float xs0 = 0, xs1 = W;
    c.fillBelow(
        near,
        [&](float, float y) {
          return mix(lighten(pal.hillNear, 0.1f), darken(pal.hillNear, 0.15f),
                     clamp01((y - horizon) / (H * 0.3f)));
        },
        xs0, xs1);
    // A meadow without the land habitat gets the hills but no trees.
    if (!has.land) return;
    int n = rng.integer(4, 8);
    for (int i = 0; i < n; ++i) {
      float x = rng.range(0, W);
      // Keeps trees off the falling shore: with the sea on the right, those beyond about 45% of
      // the width are dropped. The skipped tree has used up its x draw but takes no further
      // numbers.
      if (coast(x) > 0.2f) continue;
      float h = rng.range(0.07f, 0.12f) * H;
      // Trees on the right half of a view with ice are snow-covered pines. The foot is set 6
      // pixels below the hill line, so no gap shows on a slope.
      if (has.ice && x > W * 0.5f)
        pineTree(c, {x, near(x) + 6}, h, C("#2f7a4a"), true);
      else if (rng.uniform() < 0.35f)
        pineTree(c, {x, near(x) + 6}, h, C("#3a8a4a"), false);
      else
        roundTree(c, {x, near(x) + 6}, h,
                  mood == "autumn" ? (i % 2 ? C("#e08a2a") : C("#d0b030")) : C("#4fb84a"), rng);
    }
  }

  // ---- the ground itself: meadow, earth, sand or snow, split when several share the view

  void groundBand() {
    // The first habitat present in the order grass, land, desert, ice colours the whole ground.
    // With green country in view, sand and snow are then laid over one side; bare land is a mix of
    // grass and dirt.
    Color mainTop = has.grass    ? pal.grass
                    : has.land   ? mix(pal.grass, pal.dirt, 0.45f)
                    : has.desert ? pal.sand
                                 : pal.snow;
    Color mainBot = has.grass    ? pal.grassDark
                    : has.land   ? darken(pal.dirt, 0.1f)
                    : has.desert ? pal.sandDark
                                 : pal.snowShade;
    float ph = rng.range(0, 6);
    // On the sea side the ground line drops to just above the sea's lower edge. With H = 1000 and
    // groundTop = 580 it goes to 580 + (720 - 580 - 30) = 690, give or take the 20 of the waves,
    // so land still closes the foreground below the water.
    auto groundCurve = [&](float x) {
      return hillCurve(x, groundTop, H * 0.02f, W * 0.2f, ph) +
             coast(x) * (seaBottom - groundTop - H * 0.03f);
    };
    // Drawn before the ground and up to 26 pixels higher, so just a strip of it stays visible. The
    // strip has its full width once the coast value reaches a third and vanishes on the land side.
    if (has.sea) {
      // Beach between the sea and the land.
      c.fillBelow([&](float x) { return groundCurve(x) - 26 * clamp01(coast(x) * 3); },
                  [&](float, float) { return pal.sand; });
    }
    c.fillBelow(groundCurve, [&](float, float y) {
      return mix(mainTop, mainBot, clamp01((y - groundTop) / (H - groundTop)));
    });
    // One draw serves both sand and snow, so that they can be put on opposite sides.
    bool sideRight = rng.uniform() < 0.5f;
    if (has.desert && has.green())
      desertSide = groundSide(pal.sand, pal.sandDark, true, sideRight);
    else if (has.desert)
      desertSide = {0, W};
    if (has.ice && has.green()) {
      // With a desert in view, snow takes the side the sand did not get: sand on the right gives
      // false here, snow on the left. Without a desert the result is true and the snow lies on the
      // right.
      sideRight = !sideRight || !has.desert;
      snowSide = groundSide(pal.snow, pal.snowShade, false, sideRight);
    } else if (has.ice) {
      snowSide = {0, W};
    }
  }

  // Covers one side of the green ground with sand or snow, blending into it; returns that side.
  Span groundSide(const Color& top, const Color& bot, bool dunes, bool sideRight) {
    // The covered half runs 10% of the width past the picture's edge. The returned span includes
    // that part, so details placed in it can fall outside the view.
    float x0 = sideRight ? W * 0.5f : -W * 0.1f, x1 = sideRight ? W * 1.1f : W * 0.5f;
    float p2 = rng.range(0, 6);
    c.fillBelow(
        [&](float x) {
          // The covering thins out towards the middle: its upper edge sinks as the square of what
          // is missing from edge. At the inner border edge is about 0.23, so with 400 pixels of
          // ground the line lies about 0.77 * 400 = 307 pixels lower, and 22% of the width further
          // out it has reached its normal height.
          float edge = sideRight ? smoothstep(x0 - W * 0.1f, x0 + W * 0.22f, x)
                                 : 1 - smoothstep(x1 - W * 0.22f, x1 + W * 0.1f, x);
          float base = hillCurve(x, groundTop + H * 0.015f, dunes ? H * 0.03f : H * 0.015f, W * 0.09f, p2);
          return base + (1 - edge) * (1 - edge) * (H - groundTop) * 1.3f;
        },
        [&](float, float y) { return mix(top, bot, clamp01((y - groundTop) / (H - groundTop))); }, x0, x1);
    return {x0, x1};
  }

  // Dune ripples and cacti.
  void desertDetails() {
    const Span& dz = desertSide;
    // Four ripples at 6, 14, 22 and 30% of the picture's height below the ground line, each about
    // 6 pixels thick with its own phase.
    for (int k = 0; k < 4; ++k) {
      float y0 = groundTop + H * (0.06f + 0.08f * float(k));
      float p3 = rng.range(0, 6);
      c.fill(
          {dz.x0, y0 - 30, dz.x1, y0 + 30},
          [&](float x, float y) { return std::fabs(y - (y0 + 12 * std::sin(x / 70 + p3))) - 3; },
          [&](float, float) { return pal.sandDark.withAlpha(0.45f); });
    }
    // Cacti keep 60 pixels away from both ends of the sand, so their arms do not reach over the
    // border.
    for (int i = 0; i < 3; ++i)
      cactus(c, {rng.range(dz.x0 + 60, dz.x1 - 60), groundTop + H * rng.range(0.08f, 0.3f)},
             rng.range(90, 170));
    for (int i = 0; i < 3; ++i)
      rock(c, {rng.range(dz.x0, dz.x1), groundTop + H * rng.range(0.1f, 0.35f)}, rng.range(16, 30),
           C("#c08a5a"));
  }

  // Snow drifts and ice crystals sticking out of them.
  void snowDetails() {
    const Span& iz = snowSide;
    // Drifts are upper halves of ellipses, cut flat at at.y.
    for (int i = 0; i < 6; ++i) {
      Vec2 at{rng.range(iz.x0, iz.x1), groundTop + H * rng.range(0.05f, 0.35f)};
      float r = rng.range(30, 70);
      c.fillColor(
          {at.x - r * 2, at.y - r, at.x + r * 2, at.y + 4},
          [&](float x, float y) { return std::max(sdEllipse(x, y, at, r * 1.6f, r * 0.6f), y - at.y); },
          C("#ffffff"));
    }
    for (int i = 0; i < 4; ++i) {
      Vec2 b{rng.range(iz.x0 + 40, iz.x1 - 40), groundTop + H * rng.range(0.1f, 0.3f)};
      // Three shards side by side, 18 pixels apart, with the outer two turned in opposite
      // directions. The darker copy, grown by 2 pixels, serves as the outline.
      for (int k = 0; k < 3; ++k) {
        float h = rng.range(40, 90), lean = (float(k) - 1) * 0.4f;
        std::vector<Vec2> cr = {{b.x + float(k - 1) * 18 - 12, b.y},
                                b + rotate({float(k - 1) * 18, -h}, lean),
                                {b.x + float(k - 1) * 18 + 12, b.y}};
        c.fillColor(
            boundsOf(cr), [&](float x, float y) { return sdPolygon(x, y, cr) - 2; }, C("#4a9dbd"));
        c.fillColor(
            boundsOf(cr), [&](float x, float y) { return sdPolygon(x, y, cr); }, C("#bff0ff"));
      }
    }
  }

  // ---- pond or river of the fresh-water habitat

  void freshWater() {
    bool flowing = rng.uniform() < 0.45f;
    // The palette has no fresh-water colours, so day and night tones are chosen here and passed
    // on.
    Color w1 = pal.night ? C("#2a4a8a") : C("#5ac8f0"), w2 = pal.night ? C("#17306a") : C("#2a8ad0");
    if (flowing)
      river(w1, w2);
    else
      pond(w1, w2);
  }

  void river(const Color& w1, const Color& w2) {
    float p4 = rng.range(0, 6), xc = W * rng.range(0.3f, 0.7f);
    c.fill(
        {0, groundTop - 10, W, H},
        [&](float x, float y) {
          // t runs from 0 at the ground line to 1 at the bottom edge. The half width grows with it
          // from 20 to 20 + 0.14 W, which is 230 pixels for W = 1500, so the river seems to come
          // towards the viewer while its middle winds by up to 12% of the width.
          float t = clamp01((y - groundTop) / (H - groundTop));
          float centre = xc + std::sin(t * 3.5f + p4) * W * 0.12f;
          float half = 20 + t * W * 0.14f;
          return std::max(std::fabs(x - centre) - half, groundTop + 6 - y);
        },
        [&](float, float y) { return mix(w1, w2, clamp01((y - groundTop) / (H - groundTop))); });
  }

  // A pond in a muddy rim, with lily pads and bulrushes.
  void pond(const Color& w1, const Color& w2) {
    Vec2 pc{W * rng.range(0.3f, 0.7f), groundTop + H * rng.range(0.14f, 0.22f)};
    float rx = W * rng.range(0.2f, 0.28f), ry = H * 0.07f;
    // The muddy rim is a larger ellipse painted first; the water then leaves a border of 14 pixels
    // at the sides and 10 above and below.
    c.fillColor(
        {pc.x - rx - 20, pc.y - ry - 20, pc.x + rx + 20, pc.y + ry + 20},
        [&](float x, float y) { return sdEllipse(x, y, pc, rx + 14, ry + 10); }, C("#8a6a3a"));
    c.fill(
        {pc.x - rx, pc.y - ry, pc.x + rx, pc.y + ry},
        [&](float x, float y) { return sdEllipse(x, y, pc, rx, ry); },
        [&](float, float y) { return mix(w1, w2, clamp01((y - pc.y + ry) / (2 * ry))); });
    for (int k = 0; k < 3; ++k) {
      // The limits keep the pad's centre well inside the ellipse: at the extremes 0.36 + 0.25 is
      // still below 1.
      Vec2 lp{pc.x + rng.range(-0.6f, 0.6f) * rx, pc.y + rng.range(-0.4f, 0.5f) * ry};
      c.fillColor(
          {lp.x - 40, lp.y - 30, lp.x + 40, lp.y + 30},
          [&](float x, float y) {
            // The subtracted part is a strip 6 pixels high running right from the pad's centre,
            // which cuts the typical notch.
            return std::max(sdEllipse(x, y, lp, 30, 14), -std::max(std::fabs(y - lp.y) - 3, lp.x - x));
          },
          C("#3fae4a"));
    }
    for (int k = 0; k < 6; ++k) {
      // The plants stand near the left or right end of the pond, 85 to 105% of its half width from
      // the middle, so some are rooted in the water and some on the rim.
      float x = pc.x + (rng.uniform() < 0.5f ? -1.0f : 1.0f) * rx * rng.range(0.85f, 1.05f);
      float y = pc.y + rng.range(-0.3f, 0.5f) * ry;
      c.fillColor(
          {x - 10, y - 110, x + 10, y + 4},
          [&](float px, float py) {
            // The stalk leans 4 pixels over its 90 pixels of height; the brown head, centred 80
            // above the foot, covers the upper part and leaves the lower stalk free.
            return sdSegment(px, py, {x, y}, {x + 4, y - 90}, 3);
          },
          C("#3f7a2a"));
      c.fillColor(
          {x - 12, y - 120, x + 16, y - 50},
          [&](float px, float py) {
            return sdRoundRect(px, py, {x + 3, y - 80}, 6, 18, 6);
          },
          C("#7a4a2a"));
    }
  }

  // ---- foreground details

  // Grass tufts and flowers, kept off the sand and the snow.
  void meadowDetails() {
    const Span& dz = desertSide;
    const Span& iz = snowSide;
    for (int i = 0; i < 70; ++i) {
      // The position is drawn before the test, so a tuft that is dropped takes two numbers, while
      // a planted one takes more.
      Vec2 at{rng.range(0, W), rng.range(groundTop + H * 0.03f, H)};
      if (dz.holds(at.x)) continue;
      if (iz.holds(at.x)) continue;
      // Size follows the distance: the factor rises from just over 0.5 near the ground line to 1.5
      // at the bottom edge, and is 1 halfway down.
      grassTuft(c, at, rng.range(18, 40) * (0.5f + (at.y - groundTop) / (H - groundTop)),
                darken(pal.grass, 0.2f), rng);
    }
    static const char* petals[] = {"#ff6fa8", "#fff27a", "#ffffff", "#b08aff", "#ff8a4a"};
    for (int i = 0; i < 26; ++i) {
      Vec2 at{rng.range(0, W), rng.range(groundTop + H * 0.05f, H * 0.98f)};
      if (dz.holds(at.x) || iz.holds(at.x)) continue;
      // The colour follows the loop counter, so skipped flowers use up their colour as well. The
      // scaling works as for the tufts, with factors up to about 1.6.
      flower(c, at, rng.range(6, 11) * (0.6f + (at.y - groundTop) / (H - groundTop)), C(petals[i % 5]));
    }
  }

  // Bushes and rocks; on bare land a dirt path makes it read as land.
  void landDetails() {
    for (int i = 0; i < 4; ++i) {
      // Bushes stay in the outer 22% on either side, leaving the middle of the view open.
      float x = rng.uniform() < 0.5f ? rng.range(0, W * 0.22f) : rng.range(W * 0.78f, W);
      bush(c, {x, groundTop + H * rng.range(0.08f, 0.2f)}, rng.range(30, 55),
           pal.night ? C("#2a6a3a") : C("#3fa84a"), rng);
    }
    for (int i = 0; i < 4; ++i)
      rock(c, {rng.range(0, W), groundTop + H * rng.range(0.15f, 0.4f)}, rng.range(18, 36), C("#9a9a9a"));
    if (has.grass) return;
    float p5 = rng.range(0, 6);
    c.fill(
        {0, groundTop, W, H},
        [&](float x, float y) {
          // The path widens downwards like the river, from a half width of 10 to 100 pixels, and
          // winds by up to 15% of the width around the middle.
          float t = clamp01((y - groundTop) / (H - groundTop));
          return std::max(std::fabs(x - (W * 0.5f + std::sin(t * 3 + p5) * W * 0.15f)) - (10 + t * 90),
                          groundTop + 10 - y);
        },
        [&](float, float) { return lighten(pal.dirt, 0.2f); });
  }
};

Picture backgroundKind(const Params& p, const Context& ctx) {
  auto s = p.nums("size", {1500, 1850});
  // Checked before the canvas is created, so a bad entry cannot ask for an empty or huge one.
  // Fractions are cut off in the conversion below.
  if (s.size() != 2 || s[0] < 16 || s[1] < 16 || s[0] > 4096 || s[1] > 4096)
    throw RecipeError("field 'size' must be [width, height]");
  Canvas c(static_cast<int>(s[0]), static_cast<int>(s[1]));
  std::string codes = p.required("codes");
  for (char k : codes)
    if (std::string("AGILSWD").find(k) == std::string::npos)
      throw RecipeError(std::string("habitat code '") + k + "' is not one of A G I L S W D");
  // An empty text passes the letter check above, because there is no letter to refuse, and needs
  // its own test.
  if (codes.empty()) throw RecipeError("field 'codes' must name at least one habitat");
  std::string mood = p.str("mood", "noon");
  Palette pal = palette(mood);
  // The seed comes from the entry's path and its "seed" value, so a scene looks the same in every
  // run, and renaming the entry changes it.
  Rng rng(ctx.seed);
  // The sea alone is shown from below the surface. Together with another letter, as in "AS", it
  // becomes the water of an open landscape.
  if (codes == "S")
    underwater(c, rng, pal);
  else
    Landscape(c, codes, rng, pal, mood).draw();
  return {c, p.flag("opaque", true)};
}

Picture propKind(const Params& p, const Context& ctx) {
  auto s = p.nums("size", {300, 300});
  if (s.size() != 2 || s[0] < 1 || s[1] < 1 || s[0] > 4096 || s[1] > 4096)
    throw RecipeError("field 'size' must be [width, height]");
  Canvas c(static_cast<int>(s[0]), static_cast<int>(s[1]));
  float W = float(c.width()), H = float(c.height());
  std::string item = p.required("item");
  Rng rng(ctx.seed);
  // Sun, moon and ground use these colours, but an unknown mood is refused for every item.
  Palette pal = palette(p.str("mood", "noon"));
  // Default for the plants. Items that are not green read the same field again with their own
  // default.
  Color leaf = p.color("color", C("#4fb84a"));
  // Plants and rocks stand 4 pixels above the lower edge, which leaves room for the outline at
  // their foot. The heights are fractions of the canvas because each painter extends a different
  // distance beyond its h or r.
  if (item == "tree")
    roundTree(c, {W / 2, H - 4}, std::min(H * 0.72f, W * 1.0f), leaf, rng);
  else if (item == "pine")
    pineTree(c, {W / 2, H - 4}, H * 0.97f, leaf, p.flag("snowy", false));
  else if (item == "palm")
    palmTree(c, {W / 2, H - 4}, H * 0.85f);
  else if (item == "cactus")
    cactus(c, {W / 2, H - 4}, H * 0.97f);
  else if (item == "bush")
    bush(c, {W / 2, H - 4}, std::min(W / 3.2f, H / 2.3f), leaf, rng);
  else if (item == "rock")
    rock(c, {W / 2, H - 4}, std::min(W / 2.6f, H / 2.0f), p.color("color", C("#9a9a9a")));
  else if (item == "cloud")
    cloud(c, {W * 0.46f, H * 0.55f}, std::min(W / 6.2f, H / 3.3f), p.color("color", C("#ffffff")), 1);
  else if (item == "sun" || item == "moon") {
    // The item decides this, not the mood, because drawSun chooses between disc and crescent by
    // this field.
    pal.night = item == "moon";
    if (pal.night) pal.sun = C("#f4f0d0");
    drawSun(c, {W / 2, H / 2}, std::min(W, H) * 0.2f, pal);
  } else if (item == "wall") {
    // A stone wall: rows of rounded blocks with a cap.
    Color stone = p.color("color", C("#b8a890"));
    // Four rows of blocks take 4 of the 4.2 parts; the rest is for the cap.
    float bh = H / 4.2f;
    for (int row = 0; row < 4; ++row) {
      float y = H - bh * (float(row) + 0.5f) - 2;
      // Blocks are 1.8 bh long, so shifting every second row by 0.9 bh puts its joints over the
      // middle of the blocks below. Starting at the negative offset fills the gap on the left.
      float off = (row % 2) ? bh * 0.9f : 0;
      for (float x = -off; x < W + bh; x += bh * 1.8f) {
        // One random shade per block, at most 60% of the way to the darker tone.
        Color sc = mix(stone, darken(stone, 0.2f), rng.uniform() * 0.6f);
        Box b{x - bh, y - bh, x + bh * 2, y + bh};
        c.fillColor(
            b,
            [&](float px, float py) {
              return sdRoundRect(px, py, {x + bh * 0.9f, y}, bh * 0.9f - 1, bh * 0.5f - 1, bh * 0.2f);
            },
            darken(stone, 0.55f));
        // Inset by 4 pixels against 1 for the dark block beneath, which leaves a 3-pixel dark edge
        // around the stone.
        c.fill(
            b,
            [&](float px, float py) {
              return sdRoundRect(px, py, {x + bh * 0.9f, y}, bh * 0.9f - 4, bh * 0.5f - 4, bh * 0.18f);
            },
            [&](float, float py) { return mix(lighten(sc, 0.2f), sc, clamp01((py - y + bh * 0.5f) / bh)); });
      }
    }
    c.fillColor(
        {0, 0, W, H},
        [&](float px, float py) {
          return sdRoundRect(px, py, {W / 2, H - bh * 4 - 2}, W / 2 - 2, bh * 0.28f, bh * 0.2f);
        },
        darken(stone, 0.45f));
    for (int i = 0; i < 6; ++i) {
      Vec2 at{rng.range(0, W), H - bh * 4 - 6};
      c.fillColor(
          {at.x - 40, at.y - 40, at.x + 40, at.y + 10},
          [&](float px, float py) { return sdCircle(px, py, at, rng.range(10, 18)); }, C("#4fa84a"));
    }
  } else if (item == "ground") {
    // A strip of meadow for the menu's walking creature.
    c.fillBelow([&](float x) { return hillCurve(x, H * 0.25f, H * 0.06f, W * 0.15f, 0.5f); },
                [&](float, float y) { return mix(pal.grass, pal.grassDark, clamp01(y / H)); });
    for (int i = 0; i < 40; ++i)
      grassTuft(c, {rng.range(0, W), rng.range(H * 0.3f, H)}, rng.range(14, 26), darken(pal.grass, 0.2f),
                rng);
  } else {
    throw RecipeError("unknown prop item \"" + item + "\"");
  }
  return {c, false};
}

}  // namespace

void registerScenicKinds(std::vector<Kind>& out) {
  // Values follow the field order of Kind. The two null entries stand for sound and file: drawJob
  // calls the sprite function for these kinds, and with no file function the hash includes no
  // source file. Raising the 1 changes the hash and so redraws every background.
  out.push_back({"background", Output::Sprite, 1, backgroundKind, nullptr, nullptr, "png"});
  out.push_back({"prop", Output::Sprite, 1, propKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
