// Creature kinds: "bird" (the menu's flock, frame by frame) and "tile" (the numbered creatures).
#include <cmath>

#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

namespace {

// ---- menu birds ---------------------------------------------------------------------------

Picture birdKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 200, 160);
  float W = float(out.width()), H = float(out.height());
  Box all{0, 0, W, H};
  int frame = p.integer("frame", 0);
  Color body = p.color("color", parseColor("#4aa3ff")), belly = p.color("belly", parseColor("#fff3d6"));
  Color line = darken(body, 0.6f);
  // Sizes scale with the width alone. The height only moves the centre, so an unusual aspect ratio
  // shifts the bird without stretching it.
  float u = W / 200.0f;
  Vec2 c{W * 0.52f, H * 0.58f};
  // Wing angle per frame: up, middle, down, middle.
  static const float wingAngles[4] = {-55, -10, 35, -10};
  // A negative frame has a negative remainder in C++, so the second modulo brings it back into
  // 0..3: frame -1 becomes 3.
  float wa = wingAngles[((frame % 4) + 4) % 4] * kPi / 180;
  // Each pixel is turned by -wa about the shoulder and tested against an unrotated ellipse. `grow`
  // widens both radii, so a dark pass at 4 * u followed by a coloured one at 0 leaves an outline.
  auto wing = [&](float grow, const Color& col) {
    Vec2 root{c.x + 8 * u, c.y - 12 * u};
    out.fillColor(
        all,
        [&](float x, float y) {
          Vec2 q = rotate(Vec2{x, y} - root, -wa);
          return sdEllipse(q.x, q.y, {10 * u, -30 * u}, 24 * u + grow, 40 * u + grow);
        },
        col);
  };
  // Only the 35 degree frame is above zero. Its wing is painted before the body and so ends up
  // behind it; the other frames paint theirs last, in front.
  if (wa > 0) {
    wing(4 * u, line);
    wing(0, darken(body, 0.15f));
  }
  std::vector<Vec2> tail = {{c.x + 40 * u, c.y - 6 * u},
                            {c.x + 85 * u, c.y - 26 * u},
                            {c.x + 80 * u, c.y + 8 * u},
                            {c.x + 40 * u, c.y + 14 * u}};
  out.fillColor(
      boundsOf(tail, 8), [&](float x, float y) { return sdPolygon(x, y, tail) - 4 * u; }, line);
  out.fillColor(
      boundsOf(tail, 8), [&](float x, float y) { return sdPolygon(x, y, tail); }, body);
  // The outlines of body and head both go down before either fill. Finishing one shape at a time
  // would leave a dark line across the neck.
  out.fillColor(
      all, [&](float x, float y) { return sdEllipse(x, y, c, 50 * u + 4 * u, 32 * u + 4 * u); }, line);
  out.fillColor(
      all,
      [&](float x, float y) {
        return sdCircle(x, y, {c.x - 42 * u, c.y - 22 * u}, 28 * u + 4 * u);
      },
      line);
  out.fillColor(
      all, [&](float x, float y) { return sdEllipse(x, y, c, 50 * u, 32 * u); }, body);
  out.fillColor(
      all,
      [&](float x, float y) {
        return sdEllipse(x, y, {c.x - 10 * u, c.y + 10 * u}, 34 * u, 18 * u);
      },
      belly);
  out.fillColor(
      all,
      [&](float x, float y) {
        return sdCircle(x, y, {c.x - 42 * u, c.y - 22 * u}, 28 * u);
      },
      body);
  // The two rear corners lie about 25 * u from the head's centre, inside its 28 * u radius, so the
  // beak joins without a gap.
  std::vector<Vec2> beak = {
      {c.x - 66 * u, c.y - 30 * u}, {c.x - 92 * u, c.y - 18 * u}, {c.x - 64 * u, c.y - 10 * u}};
  out.fillColor(
      boundsOf(beak, 6), [&](float x, float y) { return sdPolygon(x, y, beak) - 2 * u; },
      parseColor("#ffb020"));
  out.fillColor(
      all,
      [&](float x, float y) {
        return sdCircle(x, y, {c.x - 50 * u, c.y - 30 * u}, 7 * u);
      },
      parseColor("#1a1a2a"));
  out.fillColor(all,
                [&](float x, float y) {
                  return sdCircle(x, y, {c.x - 52 * u, c.y - 33 * u}, 2.5f * u);
                },
                {1, 1, 1, 1});
  if (wa <= 0) {
    wing(4 * u, line);
    wing(0, lighten(body, 0.1f));
  }
  return {out, false};
}

// ---- numbered creatures -------------------------------------------------------------------

// One numbered creature being drawn: its canvas, its centre and half sizes, its colours.
struct Creature {
  Canvas& out;
  Box all;
  Vec2 c;
  float rx, ry, u;
  Color body, belly, line;

  // For an outline, call this first in the line colour with `grow` set, then in the fill colour
  // without it. The other order would cover the fill.
  void ell(Vec2 at, float ax, float ay, const Color& col, float grow = 0) {
    out.fillColor(
        all, [&](float x, float y) { return sdEllipse(x, y, at, ax + grow, ay + grow); }, col);
  }
};

// Runs before the body, which then covers the inner ends. `side` flips both offset and angle, so
// the pair is mirrored.
void drawWings(Creature& k) {
  for (int side : {-1, 1}) {
    Vec2 root{k.c.x + float(side) * k.rx * 0.7f, k.c.y - k.ry * 0.3f};
    float u = k.u;
    k.out.fillColor(
        k.all,
        [&](float x, float y) {
          Vec2 q = rotate(Vec2{x, y} - root, float(side) * 0.5f);
          return sdEllipse(q.x, q.y, {float(side) * 45 * u, -20 * u}, 55 * u, 30 * u);
        },
        lighten(k.body, 0.7f).withAlpha(0.9f));
  }
}

void drawFeet(Creature& k) {
  const float u = k.u;
  // The comma makes both calls one loop statement: each side gets its dark ellipse, then the
  // smaller coloured one. The body comes later and hides the upper part of the feet.
  for (int side : {-1, 1})
    k.ell({k.c.x + float(side) * k.rx * 0.45f, k.c.y + k.ry * 0.92f}, 26 * u, 16 * u, k.line, 0),
        k.ell({k.c.x + float(side) * k.rx * 0.45f, k.c.y + k.ry * 0.9f}, 22 * u, 12 * u,
              darken(k.body, 0.2f));
}

// What grows on top: horns (0), ears (1) or feelers (2).
void drawTop(Creature& k, int top) {
  const float u = k.u;
  for (int side : {-1, 1}) {
    // As shares of the half sizes the base is at (0.5, 0.8). Since 0.25 + 0.64 = 0.89 is below 1,
    // it lies inside the body ellipse, which is painted afterwards and hides the joint.
    Vec2 base{k.c.x + float(side) * k.rx * 0.5f, k.c.y - k.ry * 0.8f};
    if (top == 0) {
      std::vector<Vec2> horn = {{base.x - 14 * u, base.y + 10 * u},
                                {base.x + float(side) * 16 * u, base.y - 52 * u},
                                {base.x + 16 * u, base.y + 10 * u}};
      k.out.fillColor(
          boundsOf(horn, 8), [&](float x, float y) { return sdPolygon(x, y, horn) - 4 * u; }, k.line);
      k.out.fillColor(
          boundsOf(horn, 8), [&](float x, float y) { return sdPolygon(x, y, horn); }, parseColor("#fff0c8"));
    } else if (top == 1) {
      k.ell({base.x, base.y - 8 * u}, 26 * u, 30 * u, k.line, 4 * u);
      k.ell({base.x, base.y - 8 * u}, 26 * u, 30 * u, k.body);
      k.ell({base.x, base.y - 6 * u}, 13 * u, 16 * u, k.belly);
    } else {
      Vec2 tip{base.x + float(side) * 20 * u, base.y - 58 * u};
      k.out.fillColor(
          k.all, [&](float x, float y) { return sdSegment(x, y, base, tip, 5 * u); }, k.line);
      k.ell(tip, 12 * u, 12 * u, k.line, 3 * u);
      k.ell(tip, 12 * u, 12 * u, parseColor("#ffe14d"));
    }
  }
}

// The round body, shaded, with its belly and four spots.
void drawBody(Creature& k, Rng& rng) {
  const Vec2 c = k.c;
  const float rx = k.rx, ry = k.ry, u = k.u;
  k.ell(c, rx, ry, k.line, 6 * u);
  k.out.fill(
      k.all, [&](float x, float y) { return sdEllipse(x, y, c, rx, ry); },
      [&](float x, float y) {
        // Shades as if lit from the upper left: the blend is 0 at the top, 0.5 at the centre, 0.75
        // at the right edge and 1 at the bottom, with larger sums clamped.
        return mix(lighten(k.body, 0.25f), darken(k.body, 0.1f),
                   clamp01((y - c.y + ry) / (2 * ry) + (x - c.x) / (4 * rx)));
      });
  k.ell({c.x, c.y + ry * 0.3f}, rx * 0.62f, ry * 0.55f, k.belly);
  for (int i = 0; i < 4; ++i) {
    // The farthest corner gives 0.49 + 0.36 = 0.85, below 1, so a spot's centre stays inside the
    // body.
    Vec2 at{c.x + rng.range(-0.7f, 0.7f) * rx, c.y + rng.range(-0.6f, -0.1f) * ry};
    k.ell(at, 8 * u, 8 * u, darken(k.body, 0.2f).withAlpha(0.6f));
  }
}

void drawEyes(Creature& k, int eyes) {
  const float u = k.u;
  for (int e = 0; e < eyes; ++e) {
    // Centres the row: two eyes land at -23 * u and 23 * u, three at -46 * u, 0 and 46 * u. The
    // step just exceeds two radii of 22 * u, which keeps the whites apart.
    float ex = eyes == 1 ? 0 : (float(e) - float(eyes - 1) / 2) * 46 * u;
    Vec2 at{k.c.x + ex, k.c.y - k.ry * 0.28f - (eyes == 3 && e == 1 ? 12 * u : 0)};
    float r = (eyes == 1 ? 32 : 22) * u;
    k.ell(at, r, r, k.line, 4 * u);
    k.ell(at, r, r, {1, 1, 1, 1});
    k.ell({at.x + 4 * u, at.y + 3 * u}, r * 0.5f, r * 0.5f, parseColor("#1c1630"));
    k.ell({at.x + 1 * u, at.y - 2 * u}, r * 0.18f, r * 0.18f, {1, 1, 1, 1});
  }
}

// An open mouth with its tongue, and two teeth on half of the creatures.
void drawMouth(Creature& k, Rng& rng) {
  const float u = k.u;
  Vec2 m{k.c.x, k.c.y + k.ry * 0.22f};
  // The larger of two distances intersects the shapes. m.y - y is negative only below m.y, so just
  // the lower half of the ellipse is filled.
  k.out.fillColor(
      k.all, [&](float x, float y) { return std::max(sdEllipse(x, y, m, 30 * u, 20 * u), m.y - y); }, k.line);
  k.out.fillColor(
      k.all,
      [&](float x, float y) {
        return std::max(sdEllipse(x, y, {m.x, m.y + 8 * u}, 12 * u, 8 * u), m.y + 2 * u - y);
      },
      parseColor("#ff7a9a"));
  if (rng.uniform() < 0.5f)
    for (int side : {-1, 1}) {
      std::vector<Vec2> tooth = {{m.x + float(side) * 16 * u, m.y},
                                 {m.x + float(side) * 6 * u, m.y},
                                 {m.x + float(side) * 11 * u, m.y + 10 * u}};
      k.out.fillColor(boundsOf(tooth, 4), [&](float x, float y) { return sdPolygon(x, y, tooth); },
                      {1, 1, 1, 1});
    }
}

// Creature `number`: its colours, shape, top, spots, eyes and teeth all follow from the number.
Canvas creatureCanvas(int number, int W, int H, bool flying) {
  Canvas out(W, H);
  Box all{0, 0, float(W), float(H)};
  // Seeded from the number, not the entry's path, so tiles cut in separate calls show the same
  // creature. The later draws share this one sequence: adding, removing or moving one changes
  // whatever follows it.
  Rng rng(hashString("creature-" + std::to_string(number)));
  // Steps of about the golden angle keep neighbouring numbers far apart in hue: 1 gives 137.5, 2
  // gives 275.0, 3 wraps to 52.5.
  float hue = std::fmod(float(number) * 137.508f, 360.0f);
  Color body = adjustHsv(parseColor("#ff6b6b"), hue, rng.range(0.65f, 0.95f), rng.range(0.85f, 1.0f));
  float u = float(std::min(W, H)) / 300.0f;
  // Below the middle, which leaves room on top: at 300 by 300 the tallest shape's feeler tips are
  // at about y = 27.
  Vec2 c{float(W) / 2, float(H) * 0.56f};
  int shape = rng.integer(0, 3);
  float rx = (shape == 1   ? 100
              : shape == 2 ? 80
                           : 92) *
             u,
        ry = (shape == 1   ? 82
              : shape == 2 ? 104
                           : 92) *
             u;
  Creature k{out, all, c, rx, ry, u, body, lighten(body, 0.55f), darken(body, 0.65f)};
  // Wings take no random draws, so the rest of the creature is the same with or without them.
  if (flying) drawWings(k);
  // Feet, ears or horns, body, belly, eyes, mouth.
  drawFeet(k);
  drawTop(k, rng.integer(0, 3));
  drawBody(k, rng);
  drawEyes(k, 1 + rng.integer(0, 3));  // one, two or three eyes
  drawMouth(k, rng);
  return out;
}

Picture tileKind(const Params& p, const Context&) {
  int number = p.integer("number", 1);
  if (number < 1) throw RecipeError("field 'number' must be a positive creature number");
  Canvas whole = sizedCanvas(p, 300, 300);
  Canvas art = creatureCanvas(number, whole.width(), whole.height(), p.flag("flying", false));
  auto grid = p.nums("grid", {2, 2});
  if (grid.size() != 2 || grid[0] < 1 || grid[1] < 1)
    throw RecipeError("field 'grid' must be [columns, rows]");
  int cols = int(grid[0]), rows = int(grid[1]);
  int index = p.integer("index", -1);
  // Any negative index, including the default, returns the uncut creature. The grid has been
  // checked by then all the same.
  if (index < 0) return {art, false};
  if (index >= cols * rows) throw RecipeError("field 'index' is beyond the grid");
  int tw = art.width() / cols, th = art.height() / rows;
  Canvas tile(tw, th);
  // Tiles count along rows from the top left. A 2 by 2 grid on 300 by 300 starts index 1 at (150,
  // 0) and index 2 at (0, 150). The check on `index` keeps the reads inside `art`.
  int x0 = (index % cols) * tw, y0 = (index / cols) * th;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      for (int k = 0; k < 4; ++k) tile.at(x, y)[k] = art.at(x0 + x, y0 + y)[k];
  return {tile, false};
}

}  // namespace

void registerCreatureKinds(std::vector<Kind>& out) {
  out.push_back({"bird", Output::Sprite, 1, birdKind, nullptr, nullptr, "png"});
  // A change to a creature painter, or to the order of the random draws, needs a higher version
  // here for existing tiles to be redrawn.
  out.push_back({"tile", Output::Sprite, 1, tileKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
