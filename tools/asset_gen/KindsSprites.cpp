// Sprite kinds: egg, crack, digit, text, button, panel, shape, coin, tool, bird, tile.
#include <cmath>
#include <functional>
#include <sstream>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"

namespace assetgen {

// Draws the sprite kinds and holds the table of kinds that recipes are looked up in. Each kind
// function reads its settings from Params, paints back to front onto a Canvas, mostly by filling
// signed distance functions that are negative inside a shape, and returns a Picture. Random
// details are seeded from names, numbers and recipe seeds, so the order of the random draws is
// part of a picture. textImage, drawLayers and eggCanvas are shared between kinds; finishPicture
// adds effects such as glow and shadow to a finished canvas. allKinds builds the table once, and
// findKind searches it.
Canvas sizedCanvas(const Params& p, int w, int h) {
  auto s = p.nums("size", {float(w), float(h)});
  // A single number stands for a square: a size of 64 gives a canvas of 64 by 64.
  if (s.size() == 1) s.push_back(s[0]);
  if (s.size() != 2 || s[0] < 1 || s[1] < 1 || s[0] > 4096 || s[1] > 4096)
    throw RecipeError("field 'size' must be [width, height] between 1 and 4096");
  return Canvas(int(s[0]), int(s[1]));
}

namespace {

constexpr float kPi = 3.14159265358979f;
float rad(float deg) { return deg * kPi / 180.0f; }

// ---- paints and primitives of the layer list ---------------------------------------------

using Paint = std::function<Color(float, float)>;
using Sdf = std::function<float(float, float)>;

// Returns a function of the pixel position. It holds copies of the colours and the geometry, so it
// can outlive L and b. Opacity is multiplied into the alpha of both colours here, and the fill
// needs no separate opacity.
Paint makePaint(const Params& L, Box b) {
  Color c = L.color("color", {1, 1, 1, 1});
  float opacity = L.num("opacity", 1);
  c.a *= opacity;
  if (L.has("color2")) {
    Color c2 = L.color("color2", c);
    c2.a *= opacity;
    if (L.flag("radial", false)) {
      Vec2 ctr{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
      float r = std::max(b.x1 - b.x0, b.y1 - b.y0) / 2;
      Vec2 off = L.vec("lightAt", {0, 0});
      ctr = ctr + off;
      // The first colour sits at the centre, moved by 'lightAt', and color2 is reached at r and
      // kept beyond it. Moving the centre does not change r, so the side away from the light has
      // more of color2.
      return [=](float x, float y) { return mix(c, c2, clamp01(length(Vec2{x, y} - ctr) / r)); };
    }
    float angle = rad(L.num("gradientAngle", 90));  // 90: top to bottom
    Vec2 dir{std::cos(angle), std::sin(angle)};
    Vec2 ctr{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    // This projects the half box onto dir. Dividing by 2 * half below puts the box's centre at 0.5
    // and its two outermost corners along dir at 0 and 1, so the gradient spans the box at any
    // angle.
    float half = std::fabs(dir.x) * (b.x1 - b.x0) / 2 + std::fabs(dir.y) * (b.y1 - b.y0) / 2;
    return [=](float x, float y) {
      return mix(c, c2, clamp01(0.5f + dot(Vec2{x, y} - ctr, dir) / (2 * half)));
    };
  }
  return [=](float, float) { return c; };
}

void crackPoints(Rng& rng, Vec2 start, float dirDeg, float len, int segs, float jitter,
                 std::vector<Vec2>& out) {
  out.push_back(start);
  Vec2 p = start;
  float dir = rad(dirDeg);
  for (int i = 0; i < segs; ++i) {
    // One draw for the turn and one for the step, in that order: changing the number or order of
    // draws changes every crack made from a given seed.
    float turn = rng.range(-jitter, jitter);
    float d = dir + turn * ((i % 2) ? 1.0f : -1.0f);
    float step = len / float(segs) * rng.range(0.7f, 1.3f);
    p = p + Vec2{std::cos(d), std::sin(d)} * step;
    out.push_back(p);
  }
}

void strokePolyline(Canvas& c, const std::vector<Vec2>& pts, float width, const Color& col, float taper = 0) {
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float t0 = float(i) / float(pts.size() - 1);
    // Each segment has one width, set by where it starts. With 6 points, width 4 and taper 0.6,
    // the first segment is 4 wide and the last, at t0 = 0.8, is 2.08. A list of fewer than two
    // points draws nothing.
    float w = width * (1 - taper * t0);
    Vec2 a = pts[i], b = pts[i + 1];
    Box box{std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w, std::max(a.y, b.y) + w};
    c.fillColor(
        box, [&](float x, float y) { return sdSegment(x, y, a, b, w / 2); }, col);
  }
}

// ---- the layer types ----------------------------------------------------------------------

// Where a layer sits on its canvas.
struct Placement {
  Vec2 at;
  float rot;  // radians
};

// A layer that is a filled outline with an optional stroke: its distance field and its bounds.
struct Shape {
  Sdf sdf;
  Box box;
};

Shape circleShape(const Params& L, Placement pl) {
  Vec2 at = pl.at;
  float r = L.num("r", 10);
  return {[=](float x, float y) { return sdCircle(x, y, at, r); }, {at.x - r, at.y - r, at.x + r, at.y + r}};
}

Shape ellipseShape(const Params& L, Placement pl) {
  Vec2 at = pl.at;
  float rot = pl.rot;
  float rx = L.num("rx", 10), ry = L.num("ry", 10);
  Sdf sdf = [=](float x, float y) {
    // The pixel is turned back by -rot about the centre, so the formula for an upright ellipse
    // also serves a turned one.
    Vec2 q = rotate(Vec2{x, y} - at, -rot) + at;
    return sdEllipse(q.x, q.y, at, rx, ry);
  };
  float m = std::max(rx, ry);
  return {sdf, {at.x - m, at.y - m, at.x + m, at.y + m}};
}

Shape rectShape(const Params& L, Placement pl) {
  Vec2 at = pl.at;
  float rot = pl.rot;
  float hw = L.num("w", 20) / 2, hh = L.num("h", 20) / 2, r = L.num("radius", 0);
  Sdf sdf = [=](float x, float y) {
    Vec2 q = rotate(Vec2{x, y} - at, -rot) + at;
    return sdRoundRect(q.x, q.y, at, hw, hh, r);
  };
  // Half the diagonal is the furthest a corner gets from the centre at any rotation. A 40 by 30
  // rectangle gives sqrt(400 + 225) = 25.
  float m = std::sqrt(hw * hw + hh * hh);
  return {sdf, {at.x - m, at.y - m, at.x + m, at.y + m}};
}

// The unnamed Placement is there to fit the signature in kShapeTypes; a polygon's points are
// already canvas coordinates.
Shape polygonShape(const Params& L, Placement) {
  auto v = L.nums("points", {});
  if (v.size() < 6 || v.size() % 2)
    throw RecipeError("polygon 'points' must be a flat list x0, y0, x1, y1, ... of 3 or more points");
  std::vector<Vec2> pts;
  for (size_t i = 0; i < v.size(); i += 2) pts.push_back({v[i], v[i + 1]});
  return {[pts](float x, float y) { return sdPolygon(x, y, pts); }, boundsOf(pts)};
}

// A star, or a sparkle: a twinkle with concave sides.
Shape starLikeShape(const Params& L, Placement pl, bool sparkle) {
  Vec2 at = pl.at;
  float rot = pl.rot;
  float outer = L.num("r", 20), inner = L.num("inner", sparkle ? outer * 0.18f : outer * 0.45f);
  int n = L.integer("points", sparkle ? 4 : 5);
  if (n < 2 || n > 64) throw RecipeError("field 'points' must be 2..64");
  std::vector<Vec2> pts;
  if (sparkle) {
    // Concave sides: many points along a squashed astroid.
    for (int i = 0; i < n * 24; ++i) {
      float a = rot + float(i) * 2 * kPi / float(n * 24);
      // Subtracting the rotation makes the curve turn with the shape: at a = rot the cosine is 1
      // and the first tip appears, straight up when rot is 0 because of the quarter turn taken off
      // below. At i = 12 the cosine is 0 and the radius is inner.
      float k = std::pow(std::fabs(std::cos(float(n) * a / 2 - float(n) * rot / 2)), 6.0f);
      float r = inner + (outer - inner) * k;
      pts.push_back({at.x + std::cos(a - kPi / 2) * r, at.y + std::sin(a - kPi / 2) * r});
    }
  } else {
    pts = starPoints(at, outer, inner, n, rot);
  }
  float round = L.num("round", 0);
  // Taking round off the distance grows the outline by that much and rounds its tips. The bounds
  // are asked for with the same amount and 2 more, to hold the grown edge.
  return {[pts, round](float x, float y) { return sdPolygon(x, y, pts) - round; }, boundsOf(pts, round + 2)};
}

Shape starShape(const Params& L, Placement pl) { return starLikeShape(L, pl, false); }
Shape sparkleShape(const Params& L, Placement pl) { return starLikeShape(L, pl, true); }

Shape ringShape(const Params& L, Placement pl) {
  Vec2 at = pl.at;
  float r = L.num("r", 20), w = L.num("width", 4);
  return {[=](float x, float y) { return std::fabs(sdCircle(x, y, at, r)) - w / 2; },
          {at.x - r - w, at.y - r - w, at.x + r + w, at.y + r + w}};
}

// Fills a shape layer ("fill": false leaves only the stroke) and strokes its outline.
void paintShape(Canvas& c, const Params& L, const Shape& shape) {
  const Sdf& sdf = shape.sdf;
  Box box = shape.box;
  // The gradient spans the shape's own box, before the stroke is added, so a wider stroke does not
  // shift the colours.
  if (L.flag("fill", true)) c.fill(box, sdf, makePaint(L, box), L.num("soft", 1));
  if (L.has("stroke")) {
    Params s = L.sub("stroke");
    float w = s.num("width", 3);
    Color sc = s.color("color", {0, 0, 0, 1});
    // Half of the stroke lies outside the outline, so the box is widened before the fill.
    Box sb{box.x0 - w, box.y0 - w, box.x1 + w, box.y1 + w};
    c.fillColor(
        sb, [&](float x, float y) { return std::fabs(sdf(x, y)) - w / 2; }, sc);
  }
}

// Light rays from a centre, fading outwards to color2.
void paintRays(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Vec2 at = pl.at;
  float rot = pl.rot;
  float inner = L.num("inner", 0), outer = L.num("r", 100);
  int n = L.integer("count", 12);
  float spread = L.num("spread", 0.5f);
  if (n < 1 || n > 200) throw RecipeError("field 'count' must be 1..200");
  // Without 'color2' the rays fade to the same colour at alpha 0, and so vanish at the outer
  // radius without changing hue.
  Color c1 = L.color("color", {1, 1, 0.8f, 0.8f}), c2 = L.color("color2", c1.withAlpha(0));
  float op = L.num("opacity", 1);
  auto raySdf = [=](float x, float y) {
    Vec2 d = Vec2{x, y} - at;
    float r = length(d);
    float a = std::atan2(d.y, d.x) - rot;
    float period = 2 * kPi / float(n);
    float u = std::fmod(a, period);
    // fmod keeps the sign of its first argument, so angles below zero are moved up into 0..period.
    // A full turn holds a whole number of periods, so no seam shows where atan2 jumps from pi to
    // -pi. With 12 rays the period is 30 degrees and the first axis lies 15 degrees past rot.
    if (u < 0) u += period;
    float off = std::fabs(u - period / 2);  // angular distance from the ray's axis
    float halfWidth = period * spread / 2;
    float dAng = (off - halfWidth) * std::max(r, 1.0f);
    // The largest of the three distances is the intersection: inside the ray's wedge, outside the
    // inner radius and within the outer one.
    return std::max({dAng, inner - r, r - outer});
  };
  c.fill(Box{at.x - outer, at.y - outer, at.x + outer, at.y + outer}, raySdf, [=](float x, float y) {
    float t = clamp01((length(Vec2{x, y} - at) - inner) / std::max(1.0f, outer - inner));
    Color k = mix(c1, c2, t);
    k.a *= op;
    return k;
  });
}

void paintGlow(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Vec2 at = pl.at;
  float r = L.num("r", 50);
  Color col = L.color("color", {1, 1, 1, 1});
  float power = L.num("power", 2);
  c.fill(
      Box{at.x - r, at.y - r, at.x + r, at.y + r}, [=](float x, float y) { return sdCircle(x, y, at, r); },
      [=](float x, float y) {
        // Falls from 1 at the centre to 0 at r, where the circle's edge is, so the glow ends
        // without a visible rim.
        float t = 1 - clamp01(length(Vec2{x, y} - at) / r);
        return col.withAlpha(col.a * std::pow(t, power));
      });
}

void paintLeaf(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Vec2 at = pl.at;
  float rot = pl.rot;
  float len = L.num("length", 60), wid = L.num("width", 30);
  // Vesica: the overlap of two circles gives a pointed leaf.
  float R = (len * len / 4 + wid * wid / 4) / wid;
  // The circles' centres lie off above and below the leaf's middle, and each passes wid / 2 beyond
  // it on the far side. For length 60 and width 30, R is 37.5 and off is 22.5, which leaves 15 on
  // each side.
  float off = R - wid / 2;
  Sdf sdf = [=](float x, float y) {
    Vec2 q = rotate(Vec2{x, y} - at, -rot);
    return std::max(sdCircle(q.x, q.y, {0, -off}, R), sdCircle(q.x, q.y, {0, off}, R));
  };
  // The box reaches len each way although the tips are at len / 2. The gradient runs over this
  // box, so along its own axis an unrotated leaf shows the part from 0.25 to 0.75.
  Box box = {at.x - len, at.y - len, at.x + len, at.y + len};
  Paint paint = makePaint(L, box);
  c.fill(box, sdf, paint);
  if (L.has("vein")) {
    Color v = L.color("vein", {0, 0, 0, 0.3f});
    // The vein stops at 0.42 of the length on each side, short of the tips at 0.5, where the leaf
    // is too narrow to hold it.
    Vec2 a = at + rotate({-len * 0.42f, 0}, rot), b = at + rotate({len * 0.42f, 0}, rot);
    strokePolyline(c, {a, b}, std::max(1.5f, wid * 0.08f), v);
  }
}

void strokeLayer(Canvas& c, const Params& L, const std::vector<Vec2>& pts) {
  strokePolyline(c, pts, L.num("width", 6), L.color("color", {0, 0, 0, 1}), L.num("taper", 0));
}

// "bar" and "line": one straight stroke.
void paintLine(Canvas& c, const Params& L, Placement, uint64_t) {
  strokeLayer(c, L, {L.vec("from", {0, 0}), L.vec("to", {10, 10})});
}

void paintPolyline(Canvas& c, const Params& L, Placement, uint64_t) {
  auto v = L.nums("points", {});
  if (v.size() < 4 || v.size() % 2)
    throw RecipeError("polyline 'points' must be a flat list of 2 or more points");
  std::vector<Vec2> pts;
  for (size_t i = 0; i < v.size(); i += 2) pts.push_back({v[i], v[i + 1]});
  strokeLayer(c, L, pts);
}

void paintCrack(Canvas& c, const Params& L, Placement pl, uint64_t seed) {
  // The same seed and 'key' repeat the same crack; another key gives another one without touching
  // the layer's seed.
  Rng rng(seed ^ hashString(L.str("key", "crack")));
  std::vector<Vec2> pts;
  crackPoints(rng, pl.at, L.num("direction", 90), L.num("length", 80), L.integer("segments", 5),
              rad(L.num("jitter", 35)), pts);
  strokePolyline(c, pts, L.num("width", 4), L.color("color", {0.25f, 0.15f, 0.1f, 1}), 0.6f);
}

void paintText(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Canvas t = textImage(L.required("text"), L.str("font", "text"), L.integer("height", 40),
                       L.color("color", {1, 1, 1, 1}), L.color("color2", L.color("color", {1, 1, 1, 1})),
                       L.num("outline", 0), L.color("outlineColor", {0, 0, 0, 1}));
  c.draw(t, pl.at.x, pl.at.y, 1, L.num("opacity", 1), pl.rot);
}

void paintEmoji(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Canvas e = renderEmoji(L.required("glyph"));
  float h = L.num("height", 100);
  if (L.has("hue") || L.has("saturation") || L.has("brightness"))
    e.adjustHsv(L.num("hue", 0), L.num("saturation", 1), L.num("brightness", 1));
  if (L.has("tint")) e = e.tinted(L.color("tint", {0, 0, 0, 1}));
  // 'height' is the size of the whole emoji canvas after scaling, with any empty margin the glyph
  // has.
  c.draw(e, pl.at.x, pl.at.y, h / float(e.height()), L.num("opacity", 1), pl.rot);
}

void paintEgg(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Params sub = L.sub("egg");
  int w = int(L.num("w", 100)), h = int(L.num("h", 130));
  Canvas e = eggCanvas(sub, w, h, true);
  c.draw(e, pl.at.x, pl.at.y, 1, 1, pl.rot);
}

// The two tables split the types by how they draw. A shape hands back its distance function and
// box, so that paintShape can give it a fill, gradient and stroke; a painted type does its own
// drawing and receives the seed.
struct ShapeType {
  const char* name;
  Shape (*shape)(const Params&, Placement);
};
struct PaintedType {
  const char* name;
  void (*paint)(Canvas&, const Params&, Placement, uint64_t seed);
};

const ShapeType kShapeTypes[] = {
    {"circle", circleShape}, {"ellipse", ellipseShape}, {"rect", rectShape}, {"polygon", polygonShape},
    {"star", starShape},     {"sparkle", sparkleShape}, {"ring", ringShape}};
const PaintedType kPaintedTypes[] = {{"rays", paintRays},   {"glow", paintGlow}, {"leaf", paintLeaf},
                                     {"bar", paintLine},    {"line", paintLine}, {"polyline", paintPolyline},
                                     {"crack", paintCrack}, {"text", paintText}, {"emoji", paintEmoji},
                                     {"egg", paintEgg}};

void drawOneLayer(Canvas& c, const Params& L, uint64_t seed) {
  std::string type = L.required("type");
  // Without 'at' the layer is centred on the canvas. Types that take their own coordinates, such
  // as polygon and line, ignore this placement.
  Placement pl{L.vec("at", {float(c.width()) / 2, float(c.height()) / 2}), rad(L.num("rotate", 0))};
  for (const auto& t : kShapeTypes)
    if (type == t.name) return paintShape(c, L, t.shape(L, pl));
  for (const auto& t : kPaintedTypes)
    if (type == t.name) return t.paint(c, L, pl, seed);
  throw RecipeError("unknown layer type \"" + type + "\"");
}

// ---- digit and text -----------------------------------------------------------------------

Picture digitKind(const Params& p, const Context&) {
  std::string ch = p.required("char");
  int height = p.integer("height", 64);
  // For height 64 the outline is 5.76, the box is int(49.92 + 11.52) = 61 wide and int(64 + 11.52)
  // = 75 high, and the point size below is 88. A set keeps one box as long as its digits share
  // these settings.
  float outline = p.num("outline", std::max(2.0f, float(height) * 0.09f));
  // Every digit of a set shares one box so that numbers line up; the glyph is centred in it.
  int bw = p.integer("width", int(float(height) * 0.78f + 2 * outline));
  int bh = p.integer("boxHeight", int(float(height) + 2 * outline));
  Canvas out(bw, bh);
  Color fill = p.color("color", {1, 1, 1, 1}), fill2 = p.color("color2", fill);
  // DejaVu's digits are about 0.73 of the point size tall.
  int pt = int(std::lround(float(height) / 0.73f));
  Canvas t = textImage(ch, p.str("font", "text"), pt, fill, fill2, outline,
                       p.color("outlineColor", {0.2f, 0.1f, 0.05f, 1}));
  Box b = t.opaqueBounds(0.1f);
  // cx and cy are how far the middle of the ink lies from the middle of the text canvas. draw
  // places a canvas by its middle, so adding them, scaled, puts the ink in the middle of the box.
  float cx = float(t.width()) / 2 - (b.x0 + b.x1) / 2, cy = float(t.height()) / 2 - (b.y0 + b.y1) / 2;
  // Shrinks a glyph too large for the box but does not enlarge a small one, so the digits of a set
  // keep their relative sizes.
  float s = std::min(1.0f, std::min(float(bw) / (b.x1 - b.x0 + 1), float(bh) / (b.y1 - b.y0 + 1)));
  out.draw(t, float(bw) / 2 + cx * s, float(bh) / 2 + cy * s, s);
  return {out, false};
}

// Breaks each line of `text` between words so that no line is wider than `width` pixels at
// `size` (a single word wider than that keeps a line of its own).
std::string wrapText(const std::string& text, const std::string& font, int size, float outline, float width) {
  // This is the margin textImage adds around its lines, and the two must change together. An
  // outline of 2.5 gives 2 * (3 + 3) = 12 pixels.
  const float extra = 2 * (std::ceil(outline) + 3);
  auto fits = [&](const std::string& line) {
    return float(renderText(line, font, size).width()) + extra <= width;
  };
  std::string out;
  std::stringstream lines(text);
  std::string line;
  bool firstLine = true;
  while (std::getline(lines, line, '\n')) {
    // The newline goes before each line but the first, so blank lines survive and the result does
    // not end in an extra one.
    if (!firstLine) out += '\n';
    firstLine = false;
    std::stringstream words(line);
    std::string word, current;
    while (words >> word) {
      std::string longer = current.empty() ? word : current + " " + word;
      // An empty current takes the word unmeasured, which gives an overlong word its own line
      // instead of putting an empty line before it.
      if (current.empty() || fits(longer)) {
        current = longer;
      } else {
        out += current + '\n';
        current = word;
      }
    }
    out += current;
  }
  return out;
}

Picture textKind(const Params& p, const Context&) {
  std::string text = p.required("text");
  int height = p.integer("height", 60);
  Color fill = p.color("color", {1, 1, 1, 1});
  const std::string font = p.str("font", "text");
  const float outline = p.num("outline", 0);
  const Color outlineColor = p.color("outlineColor", {0.15f, 0.1f, 0.1f, 1});
  float pad = p.num("padding", 4);
  if (p.has("size")) {
    // In a box the text keeps its own lines if a slightly smaller size fits them; otherwise it
    // wraps between words at the largest size that fits, and at the smallest it is scaled down.
    Canvas out = sizedCanvas(p, 1, 1);
    const float w = float(out.width()) - 2 * pad, h = float(out.height()) - 2 * pad;
    auto render = [&](const std::string& lines, int size) {
      return textImage(lines, font, size, fill, p.color("color2", fill), outline, outlineColor);
    };
    auto fits = [&](const Canvas& c) { return float(c.width()) <= w && float(c.height()) <= h; };
    // Takes 5 percent off, but at least one pixel: 60 gives 57, then 54. Without size - 1 the
    // search would rest on rounding to make progress.
    auto smaller = [](int size) { return std::max(1, std::min(size - 1, int(float(size) * 0.95f))); };
    Canvas t(1, 1);
    bool done = false;
    for (int size = height; !done && float(size) >= 0.85f * float(height); size = smaller(size))
      done = fits(t = render(text, size));
    // Starts again from the full height, since wrapped text may fit at a size where the text's own
    // lines did not. It stops at the latest at half the height or at 8, whichever is larger, and
    // so always ends.
    for (int size = height; !done; size = smaller(size)) {
      t = render(wrapText(text, font, size, outline, w), size);
      done = fits(t) || size <= std::max(8, height / 2);
    }
    // Comes into play when the last size tried was still too big for the box.
    float s = std::min({1.0f, w / float(t.width()), h / float(t.height())});
    out.draw(t, float(out.width()) / 2, float(out.height()) / 2, s);
    return {out, false};
  }
  Canvas t = textImage(text, font, height, fill, p.color("color2", fill), outline, outlineColor);
  Box b = t.opaqueBounds(0.01f);
  // Without 'size' the canvas is cut to the ink plus the padding. The draw below moves the text
  // canvas so that the ink's top left corner lands at (pad, pad).
  Canvas out(int(b.x1 - b.x0 + 2 * pad), int(b.y1 - b.y0 + 2 * pad));
  out.draw(t, float(t.width()) / 2 - b.x0 + pad, float(t.height()) / 2 - b.y0 + pad);
  return {out, false};
}

// ---- button and panel --------------------------------------------------------------------

// Simple vector icons drawn in a box of size s centred at c.
void drawSymbol(Canvas& out, const std::string& name, Vec2 c, float s, const Color& col) {
  auto poly = [&](std::vector<Vec2> pts) {
    // The points are fractions of the icon's size about its centre, with y pointing down. The list
    // is passed by value, so scaling it in place leaves the caller's points alone.
    for (auto& q : pts) q = c + q * s;
    out.fillColor(
        boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts) - s * 0.03f; }, col);
  };
  auto bar = [&](Vec2 a, Vec2 b, float w) {
    a = c + a * s, b = c + b * s;
    out.fillColor(
        {std::min(a.x, b.x) - s, std::min(a.y, b.y) - s, std::max(a.x, b.x) + s, std::max(a.y, b.y) + s},
        [&](float x, float y) { return sdSegment(x, y, a, b, w * s / 2); }, col);
  };
  if (name == "play")
    poly({{-0.3f, -0.4f}, {0.42f, 0}, {-0.3f, 0.4f}});
  else if (name == "close") {
    bar({-0.3f, -0.3f}, {0.3f, 0.3f}, 0.17f);
    bar({-0.3f, 0.3f}, {0.3f, -0.3f}, 0.17f);
  } else if (name == "arrowLeft" || name == "back") {
    poly({{-0.42f, 0},
          {0.05f, -0.4f},
          {0.05f, -0.16f},
          {0.4f, -0.16f},
          {0.4f, 0.16f},
          {0.05f, 0.16f},
          {0.05f, 0.4f}});
  } else if (name == "arrowRight") {
    poly({{0.42f, 0},
          {-0.05f, -0.4f},
          {-0.05f, -0.16f},
          {-0.4f, -0.16f},
          {-0.4f, 0.16f},
          {-0.05f, 0.16f},
          {-0.05f, 0.4f}});
  } else if (name == "plus") {
    bar({-0.32f, 0}, {0.32f, 0}, 0.2f);
    bar({0, -0.32f}, {0, 0.32f}, 0.2f);
  } else if (name == "check") {
    bar({-0.32f, 0.02f}, {-0.08f, 0.26f}, 0.18f);
    bar({-0.08f, 0.26f}, {0.34f, -0.26f}, 0.18f);
  } else if (name == "home") {
    poly({{0, -0.42f},
          {0.42f, -0.02f},
          {0.28f, -0.02f},
          {0.28f, 0.38f},
          {0.08f, 0.38f},
          {0.08f, 0.12f},
          {-0.08f, 0.12f},
          {-0.08f, 0.38f},
          {-0.28f, 0.38f},
          {-0.28f, -0.02f},
          {-0.42f, -0.02f}});
  } else if (name == "pause") {
    bar({-0.15f, -0.3f}, {-0.15f, 0.3f}, 0.18f);
    bar({0.15f, -0.3f}, {0.15f, 0.3f}, 0.18f);
  } else if (name == "star") {
    auto pts = starPoints({0, 0.03f}, 0.45f, 0.2f, 5, 0);
    // An empty name and "none" draw nothing; any other name that has no branch here is reported as
    // an error.
    poly(pts);
  } else if (!name.empty() && name != "none") {
    throw RecipeError("unknown symbol \"" + name + "\"");
  }
}

Picture buttonKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 240, 120);
  float W = float(out.width()), H = float(out.height());
  std::string shape = p.str("shape", "pill");
  Color base = p.color("color", parseColor("#4cc45a"));
  Color top = p.color("color2", lighten(base, 0.35f));
  Color rim = p.color("border", darken(base, 0.45f));
  float bw = p.num("borderWidth", std::min(W, H) * 0.06f);
  float depth = p.num("depth", std::min(W, H) * 0.07f);  // the darker lip under the face
  Vec2 c{W / 2, H / 2 - depth / 2};
  // The lip hangs depth below the face, so the face moves up by half of it and gives up the same
  // in height. At 240 by 120, bw is 7.2, depth 8.4, c.y 55.8 and hh 46.6: the border then starts
  // at 2 and the lip ends at 118, which leaves a margin of 2 pixels at both ends.
  float hw = W / 2 - bw - 2, hh = H / 2 - bw - depth / 2 - 2;
  float radius = shape == "pill"     ? hh
                 : shape == "circle" ? std::min(hw, hh)
                                     : p.num("radius", std::min(hw, hh) * 0.35f);
  if (shape == "circle") hw = hh = std::min(hw, hh);
  // Builds the outline of the button at a given centre, grown by ex on all sides. The radius grows
  // along with it, so border and face keep parallel corners. The layers below depend on being
  // drawn in this order, back to front.
  auto face = [&](Vec2 at, float ex) {
    return [=](float x, float y) { return sdRoundRect(x, y, at, hw + ex, hh + ex, radius + ex); };
  };
  Box all{0, 0, W, H};
  out.fillColor(all, face({c.x, c.y + depth}, bw), rim);  // lip shadow
  out.fillColor(all, face(c, bw), rim);                   // border
  out.fillColor(all, face({c.x, c.y + depth * 0.6f}, 0), darken(base, 0.18f));
  out.fill(all, face(c, 0),
           [&](float, float y) { return mix(top, base, clamp01((y - (c.y - hh)) / (2 * hh))); });
  // Gloss on the upper half.
  out.fill(
      all,
      [&](float x, float y) {
        return sdRoundRect(x, y, {c.x, c.y - hh * 0.45f}, hw * 0.86f, hh * 0.4f, radius * 0.7f);
      },
      [&](float, float y) {
        // The white is strongest at the face's top edge and reaches zero at its middle, so the
        // gloss has no visible lower edge.
        return Color{1, 1, 1, 0.35f * (1 - clamp01((y - (c.y - hh)) / hh))};
      });
  std::string text = p.str("text", "");
  std::string emoji = p.str("emoji", "");
  std::string symbol = p.str("symbol", "");
  float iconSize = p.num("iconSize", std::min(hw, hh) * 1.5f);
  float iconX = c.x;
  // With text beside it the icon moves to the left end. On the default button it is 69.9 pixels
  // big and its middle is at about x = 64.
  if (!text.empty() && (!emoji.empty() || !symbol.empty())) iconX = c.x - hw + iconSize * 0.55f + hh * 0.35f;
  if (!symbol.empty()) {
    Color ic = p.color("iconColor", {1, 1, 1, 1});
    // The symbol gets its own canvas so that outlined follows the symbol's edge; on the button
    // canvas it would follow the button's.
    Canvas icon(out.width(), out.height());
    drawSymbol(icon, symbol, {iconX, c.y}, iconSize, ic);
    Canvas shadowed =
        icon.outlined(std::max(2.0f, iconSize * 0.06f), p.color("iconOutline", darken(base, 0.55f)));
    out.draw(shadowed, W / 2, H / 2);
  }
  if (!emoji.empty()) {
    Canvas e = renderEmoji(emoji);
    Box b = e.opaqueBounds();
    // Scales by the ink and not by the canvas: the longer side of the visible emoji becomes
    // iconSize, and the offsets below centre that ink on the icon's place.
    float s = iconSize / std::max(b.x1 - b.x0, b.y1 - b.y0);
    out.draw(e, iconX + (float(e.width()) / 2 - (b.x0 + b.x1) / 2) * s,
             c.y + (float(e.height()) / 2 - (b.y0 + b.y1) / 2) * s, s);
  }
  if (!text.empty()) {
    int th = p.integer("textHeight", int(hh * 1.05f));
    Canvas t = textImage(text, "text", th, p.color("textColor", {1, 1, 1, 1}),
                         p.color("textColor2", p.color("textColor", {1, 1, 1, 1})),
                         std::max(2.0f, float(th) * 0.1f), p.color("textOutline", darken(base, 0.55f)));
    float left = (!emoji.empty() || !symbol.empty()) ? iconX + iconSize * 0.6f : c.x - hw + hh * 0.3f;
    float right = c.x + hw - hh * 0.3f;
    // Long text is shrunk to the room between the icon, or the left edge, and the right edge.
    // Short text keeps its size and is centred in that room.
    float s = std::min(1.0f, (right - left) / float(t.width()));
    Box tb = t.opaqueBounds(0.05f);
    float ty = c.y + (float(t.height()) / 2 - (tb.y0 + tb.y1) / 2) * s;
    out.draw(t, (left + right) / 2, ty, s);
  }
  return {out, false};
}

Picture panelKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 600, 500);
  float W = float(out.width()), H = float(out.height());
  std::string style = p.str("style", "card");
  Color base = p.color("color", parseColor("#fff4dc"));
  Color base2 = p.color("color2", darken(base, 0.08f));
  Color border = p.color("border", parseColor("#8a5a2b"));
  float bw = p.num("borderWidth", std::min(W, H) * 0.025f);
  float r = p.num("radius", std::min(W, H) * 0.1f);
  Box all{0, 0, W, H};
  if (style == "ribbon") {
    // A name plate: a banner with folded tails.
    float tail = H * 0.5f, hh = H * 0.34f;
    Color tailCol = darken(border, 0.1f);
    for (int side : {-1, 1}) {
      // Each tail runs from the canvas edge to 1.3 tail, well under the banner, whose edge is at
      // 0.8 tail. The tails are drawn first, so the banner hides where they end. The last point
      // pulls the outer edge inwards and makes the notch, on either side thanks to the sign of
      // side.
      float x0 = side < 0 ? 2 : W - 2, x1 = side < 0 ? tail * 1.3f : W - tail * 1.3f;
      std::vector<Vec2> pts = {{x0, H / 2 - hh * 0.6f},
                               {x1, H / 2 - hh * 0.6f},
                               {x1, H / 2 + hh * 1.1f},
                               {x0, H / 2 + hh * 1.1f},
                               {x0 + float(side) * -tail * 0.35f, H / 2 + hh * 0.25f}};
      out.fillColor(
          boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts) - 3; }, tailCol);
    }
    Vec2 c{W / 2, H / 2};
    float hw = W / 2 - tail * 0.8f;
    out.fillColor(
        all, [&](float x, float y) { return sdRoundRect(x, y, c, hw + bw, hh + bw, 8); }, border);
    out.fill(
        all, [&](float x, float y) { return sdRoundRect(x, y, c, hw, hh, 6); },
        [&](float, float y) {
          return mix(lighten(base, 0.2f), base2, clamp01((y - (c.y - hh)) / (2 * hh)));
        });
    std::string text = p.str("text", "");
    if (!text.empty()) {
      int th = p.integer("textHeight", int(hh * 1.1f));
      Canvas t =
          textImage(text, "text", th, p.color("textColor", {1, 1, 1, 1}), p.color("textColor", {1, 1, 1, 1}),
                    std::max(2.0f, float(th) * 0.1f), p.color("textOutline", darken(base, 0.6f)));
      float s = std::min(1.0f, (2 * hw - 20) / float(t.width()));
      out.draw(t, c.x, c.y, s);
    }
    return {out, false};
  }
  float titleH = p.has("title") ? p.num("titleHeight", H * 0.13f) : 0;
  float topPad = titleH > 0 ? titleH * 0.55f : 0;
  Vec2 c{W / 2, H / 2 + topPad / 2};
  // The title banner is centred on the body's top edge, so the body moves down to leave it room.
  // At the default size with a title, titleH is 65, topPad 35.75 and the body's top 56.25. The
  // banner and its border reach 52.8 above that line and so begin at about 3.4, still on the
  // canvas.
  float hw = W / 2 - bw - 8, hh = H / 2 - bw - 8 - topPad / 2;
  // Soft shadow, border, body with a vertical gradient, inner highlight line.
  Canvas shadow(out.width(), out.height());
  shadow.fillColor(all,
                   [&](float x, float y) {
                     return sdRoundRect(x, y, {c.x, c.y + 6}, hw + bw, hh + bw, r + bw);
                   },
                   {0, 0, 0, 0.35f});
  // The shadow has its own canvas because the blur must not touch anything else, and it goes down
  // before the border that partly covers it.
  out.draw(shadow.blurred(6), W / 2, H / 2);
  out.fillColor(
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw + bw, hh + bw, r + bw); }, border);
  out.fill(
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw, hh, r); },
      [&](float, float y) { return mix(base, base2, clamp01((y - (c.y - hh)) / (2 * hh))); });
  if (p.has("inner")) {
    Color in = p.color("inner", darken(base, 0.1f));
    float m = p.num("innerMargin", std::min(hw, hh) * 0.1f);
    out.fillColor(
        all,
        [&](float x, float y) {
          return sdRoundRect(x, y, {c.x, c.y + topPad * 0.3f}, hw - m, hh - m - topPad * 0.3f, r * 0.6f);
        },
        in);
  }
  out.fill(
      all,
      [&](float x, float y) {
        return std::fabs(sdRoundRect(x, y, c, hw - bw * 0.8f, hh - bw * 0.8f, r * 0.85f)) - 1.5f;
      },
      [&](float, float y) {
        return Color{1, 1, 1, 0.5f * (1 - clamp01((y - (c.y - hh)) / (2 * hh)))};
      });
  if (titleH > 0) {
    // Title on a banner across the top edge.
    Color tb = p.color("titleColor", parseColor("#ff8a3d"));
    float bh = titleH * 0.62f, bwid = std::min(hw * 0.92f, W * 0.42f);
    Vec2 bc{W / 2, c.y - hh};
    out.fillColor(
        all, [&](float x, float y) { return sdRoundRect(x, y, bc, bwid + bw, bh + bw, bh * 0.5f + bw); },
        darken(tb, 0.45f));
    out.fill(
        all, [&](float x, float y) { return sdRoundRect(x, y, bc, bwid, bh, bh * 0.5f); },
        [&](float, float y) { return mix(lighten(tb, 0.3f), tb, clamp01((y - (bc.y - bh)) / (2 * bh))); });
    int th = int(bh * 1.15f);
    Canvas t = textImage(p.str("title", ""), "text", th, {1, 1, 1, 1}, parseColor("#fff2b0"),
                         std::max(2.0f, float(th) * 0.1f), darken(tb, 0.55f));
    float s = std::min(1.0f, (2 * bwid - 24) / float(t.width()));
    Box tbx = t.opaqueBounds(0.05f);
    out.draw(t, bc.x, bc.y + (float(t.height()) / 2 - (tbx.y0 + tbx.y1) / 2) * s, s);
  }
  // The seed is a constant here, so random layers on a panel do not change with the context's
  // seed.
  if (p.has("layers")) drawLayers(out, p.list("layers"), 3);
  return {out, false};
}

Picture shapeKind(const Params& p, const Context& ctx) {
  Canvas out = sizedCanvas(p, 100, 100);
  if (p.has("fillColor")) out.clear(p.color("fillColor", {0, 0, 0, 1}));
  drawLayers(out, p.list("layers"), ctx.seed);
  // The shift works on the finished canvas, so it changes the background from 'fillColor' along
  // with the layers.
  if (p.has("hue") || p.has("saturation") || p.has("brightness"))
    out.adjustHsv(p.num("hue", 0), p.num("saturation", 1), p.num("brightness", 1));
  return {out, p.flag("opaque", false)};
}

// ---- eggs and cracks ----------------------------------------------------------------------

struct EggLook {
  // light and dark are the two ends of the shell's shading, accent is the main colour of most
  // patterns, and rim is the outline.
  Color light, dark, accent, rim;
};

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
  // An unknown habitat stops here, before EggPattern::draw, which has no branch for an unknown
  // name and would leave the shell bare. A new habitat needs an entry in both chains.
  throw RecipeError("unknown habitat \"" + habitat +
                    "\" (Air, Grass, Ice, Land, Sea, Water, Desert, Common, Golden)");
}

struct EggGeom {
  Vec2 c;
  float w, h, pointy;
  // Details are drawn for an egg 240 pixels wide and scaled by this.
  float scale() const { return w / 240.0f; }
};
EggGeom eggGeom(const Params& p, int W, int H) {
  // For the default 260 by 330 canvas the margin is 13 and the egg is 234 by 304. crackKind uses
  // this function too, so cracks line up with an egg of the same size, 'margin' and 'pointy'.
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
  // The canvas, geometry, colours and generator are held by reference and must outlive this
  // object. The patterns may paint past the shell, since eggCanvas clips the canvas afterwards.
  // rng is shared by the loops of a pattern, so an extra draw in one changes what follows it.
  Canvas& pat;
  const EggGeom& g;
  const EggLook& look;
  Rng& rng;
  Box all;
  float s;

  EggPattern(Canvas& canvas, const EggGeom& geom, const EggLook& l, Rng& r)
      : pat(canvas),
        g(geom),
        look(l),
        rng(r),
        all{0, 0, float(canvas.width()), float(canvas.height())},
        s(geom.scale()) {}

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
    // The offsets and sizes are fractions of r: one large puff in the middle, one at each side and
    // two below. The lambda copies the loop's names with dx = dx because a plain capture of
    // structured bindings needs C++20.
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
      // A braced list is evaluated from left to right, so x is drawn before y on any compiler. The
      // factor puts the odd bird above the middle and the two even ones below it, at half the
      // distance.
      Vec2 b{g.c.x + rng.range(-0.3f, 0.3f) * g.w,
             g.c.y + rng.range(0.05f, 0.4f) * g.h * (i % 2 ? -1.0f : 0.5f)};
      float r = 9 * s;
      strokePolyline(pat, {{b.x - r, b.y - r * 0.4f}, {b.x, b.y}, {b.x + r, b.y - r * 0.4f}}, 3.2f * s,
                     parseColor("#2a6fa8"));
    }
  }

  // Blades of grass along the bottom, pale spots above, and flowers in the grass.
  void grass() {
    for (int i = 0; i < 46; ++i) {
      // Spaces 46 blades evenly from 0.55 of the width left of the centre to 0.55 right of it.
      // That is wider than the shell, so the grass has no gap at its sides after clipping.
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
    for (int i = 0; i < 3; ++i) {
      Vec2 at{g.c.x + (float(i) - 1) * g.w * 0.3f, g.c.y + g.h * (0.2f + 0.05f * float(i % 2))};
      Color petal = i == 1 ? parseColor("#ffe14d") : parseColor("#ff8fc8");
      for (int k = 0; k < 5; ++k) {
        // Five petals 72 degrees apart around the flower's middle. The centre disc is painted
        // after them and hides where they meet.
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
      for (int k = 0; k < 3; ++k) {
        // Three strokes through the middle, 60 degrees apart, make the six arms of a snowflake.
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
            Vec2 q = rotate(Vec2{x, y} - at, a) + at;
            return sdEllipse(q.x, q.y, at, rx, ry);
          },
          look.accent.withAlpha(rng.range(0.55f, 0.85f)));
    }
    // The ridge is one polygon: nine points zigzag across the shell, with the odd ones higher
    // because y points down, and the last corners close it far below. The ends lie outside the
    // shell, where clipping removes them.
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
      float amp = 7 * s, freq = 2 * kPi / (46 * s);
      pat.fill(
          all,
          [&](float x, float y) {
            // The vertical distance to a sine curve, less 5 * s, gives a band 10 * s high. Adding
            // band to the phase shifts each wave against the one above. Nothing random is drawn
            // here, so the recipe's 'seed' does not change a sea egg.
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
      pat.fillColor(
          all, [&](float x, float y) { return std::fabs(sdCircle(x, y, at, r)) - 2.2f * s; },
          look.accent.withAlpha(0.9f));
      pat.fillColor(
          all,
          [&](float x, float y) {
            // A small filled spot towards the upper left, on the side the shell is lit from in
            // fillShell.
            return sdCircle(x, y, {at.x - r * 0.35f, at.y - r * 0.35f}, r * 0.22f);
          },
          look.accent);
    }
    for (int k = 0; k < 2; ++k)
      pat.fill(
          all,
          [&](float x, float y) {
            return std::fabs(sdEllipse(x, y, {g.c.x, g.c.y + g.h * 0.32f}, g.w * (0.22f + 0.14f * float(k)),
                                       g.h * (0.05f + 0.03f * float(k)))) -
                   2.5f * s;
          },
          [&](float, float) { return parseColor("#0f7f90").withAlpha(0.6f); });
  }

  // Dunes, a small cactus and a pale sun.
  void desert() {
    // The dunes go from the highest to the lowest, so each nearer one covers the foot of the one
    // behind it.
    for (int band = 0; band < 3; ++band) {
      float y0 = g.c.y + g.h * (0.02f + 0.16f * float(band));
      pat.fillBelow([&](float x) { return y0 + 14 * s * std::sin(x / (38 * s) + float(band) * 1.7f); },
                    [&](float, float) {
                      return mix(look.accent, parseColor("#ffcf6a"), float(band) * 0.3f).withAlpha(0.75f);
                    });
    }
    Color cg = parseColor("#4f9a3a");
    Vec2 cc{g.c.x + g.w * 0.12f, g.c.y - g.h * 0.08f};
    // The cactus is laid out in units of u: a trunk from 5 above cc to 7 below, and two arms made
    // of an upright and a piece joining it to the trunk. It is drawn after the dunes and stands in
    // front of them.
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
    float y0 = g.c.y + g.h * 0.08f;
    pat.fill(
        all, [&](float x, float y) { return std::fabs(y - (y0 + 10 * s * std::sin(x / (20 * s)))) - 7 * s; },
        [&](float, float) { return parseColor("#c98500").withAlpha(0.55f); });
    pat.fill(
        all,
        [&](float x, float y) { return std::fabs(y - (y0 + 10 * s * std::sin(x / (20 * s)))) - 2.5f * s; },
        [&](float, float) { return parseColor("#fff1a0").withAlpha(0.8f); });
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
    // t is the distance from the light point as a share of reach, the same for both finishes. On a
    // 234 by 304 egg the middle of the shell has t of about 0.34, so a plain egg is there still
    // mostly its light colour.
    float t = clamp01(length(Vec2{x, y} - lightAt) / reach);
    if (golden) {
      // Metallic: bright core, deep band, warm reflected light at the bottom edge.
      Stops st = {{0, parseColor("#fffbe0")},
                  {0.3f, parseColor("#ffd84a")},
                  {0.65f, parseColor("#e09a10")},
                  {0.85f, parseColor("#b06a00")},
                  {1, parseColor("#f2b431")}};
      // The golden egg takes its colours from these stops alone, so 'light' and 'dark' in a recipe
      // do not change its shell.
      return sampleStops(st, t);
    }
    return mix(look.light, look.dark, smoothstep(0.05f, 1.0f, t));
  });
}

// Rim shading (darker towards the lower right) and a glossy highlight.
void shadeShell(Canvas& out, const ShellSdf& shell, const EggGeom& g, bool golden) {
  Box all{0, 0, float(out.width()), float(out.height())};
  float s = g.scale();
  out.fill(all, shell, [&](float x, float y) {
    float d = -shell(x, y);
    float edge = 1 - smoothstep(0, g.w * 0.2f, d);
    // d is the depth inside the shell, and edge fades from 1 at the rim to 0 a fifth of the width
    // further in. side grows towards the lower right, so the rim's alpha goes from 0.12 on the lit
    // side to 0.42 on the far one.
    float side = clamp01(0.5f + ((x - g.c.x) / g.w + (y - g.c.y) / g.h) * 0.9f);
    return Color{0.05f, 0.02f, 0.1f, edge * (0.12f + 0.3f * side)};
  });
  Vec2 hl{g.c.x - g.w * 0.2f, g.c.y - g.h * 0.25f};
  out.fill(
      all,
      [&](float x, float y) {
        Vec2 q = rotate(Vec2{x, y} - hl, 0.5f) + hl;
        // The maximum of the two distances keeps the highlight inside the shell, at least 0.04 of
        // the width from its edge, even on a slim or pointed egg.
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

Canvas eggCanvas(const Params& p, int W, int H, bool) {
  std::string habitat = p.str("habitat", "Common");
  EggLook look = eggLook(habitat);
  if (p.has("light")) look.light = p.color("light", look.light);
  if (p.has("dark")) look.dark = p.color("dark", look.dark);
  EggGeom g = eggGeom(p, W, H);
  Canvas out(W, H);
  Box all{0, 0, float(W), float(H)};
  ShellSdf shell{g};
  bool golden = habitat == "Golden";
  // The order is shell, pattern, shading, outline: the shading has to lie over the pattern to make
  // it look painted on a round surface, and the outline covers the pattern's clipped edge.
  fillShell(out, shell, g, look, golden);

  // Habitat pattern, clipped to the shell.
  Canvas pat(W, H);
  // The pattern depends on the habitat and the recipe's 'seed', not on the size, so an egg keeps
  // its pattern when drawn larger. Leaving out 'seed' gives the habitat's standard egg.
  Rng rng(hashString("egg-" + habitat) ^ uint64_t(p.integer("seed", 0)));
  EggPattern(pat, g, look, rng).draw(habitat);
  Canvas mask(W, H);
  // The mask is the shell filled with opaque white; clipTo uses it to remove the pattern outside
  // the shell.
  mask.fillColor(all, shell, {1, 1, 1, 1});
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
  // This canvas serves to read and check 'size'; eggCanvas makes the one that is drawn on.
  Canvas size = sizedCanvas(p, 260, 330);
  return {eggCanvas(p, size.width(), size.height(), true), false};
}

Picture crackKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 260, 330);
  int W = out.width(), H = out.height();
  EggGeom g = eggGeom(p, W, H);
  int step = p.integer("step", 1);
  if (step < 1 || step > 5) throw RecipeError("field 'step' must be 1..5");
  Color col = p.color("color", parseColor("#4a2c16"));
  Color glint = p.color("glint", {1, 1, 1, 0.7f});
  // Each step is its own crack; all five together shatter the shell.
  struct Start {
    // Angles are in degrees with y pointing down, and len is a share of the egg's width. Step 1
    // starts at -60, on the upper right of the shell, and heads for 150, left and down, so the
    // crack runs inwards.
    float angle, len, dir;
    int segs;
  };
  static const Start starts[5] = {{-60, 0.42f, 150, 5},
                                  {200, 0.45f, 10, 5},
                                  {-110, 0.6f, 80, 7},
                                  {30, 0.5f, 200, 6},
                                  {-10, 0.75f, 175, 8}};
  const Start& st = starts[step - 1];
  // Each step has its own generator, so a step looks the same whether or not the others are drawn.
  Rng rng(hashString("crack" + std::to_string(step)) ^ uint64_t(p.integer("seed", 0)));
  Vec2 start{g.c.x + std::cos(st.angle * kPi / 180) * g.w * 0.5f,
             g.c.y + std::sin(st.angle * kPi / 180) * g.h * 0.5f};
  std::vector<Vec2> main;
  crackPoints(rng, start, st.dir, st.len * g.w, st.segs, 0.7f, main);
  std::vector<std::vector<Vec2>> lines = {main};
  // Steps 1 to 5 get 1, 2, 2, 3 and 3 branches. A branch leaves from a later point of the main
  // crack, not from its start on the rim, and is 0.35 times as long.
  for (int b = 0; b < 1 + step / 2; ++b) {
    size_t at = size_t(rng.integer(1, int(main.size()) - 1));
    std::vector<Vec2> br;
    crackPoints(rng, main[at], st.dir + rng.range(-80, 80), st.len * g.w * 0.35f, 3, 0.6f, br);
    lines.push_back(br);
  }
  float w = p.num("width", std::max(3.0f, g.w * 0.03f));
  Canvas layer(W, H);
  // All the light lines are painted before any dark one. In a single loop the glint of a branch
  // would lie across the main crack.
  for (const auto& l : lines) {
    std::vector<Vec2> shifted;
    for (auto q : l) shifted.push_back({q.x + w * 0.45f, q.y + w * 0.45f});
    strokePolyline(layer, shifted, w * 0.9f, glint, 0.6f);
  }
  for (const auto& l : lines) strokePolyline(layer, l, w, col, 0.65f);
  Canvas mask(W, H);
  // The same formula as the default outline in eggCanvas. Half of that outline lies inside the
  // shell, so this inset keeps the cracks clear of it when the layer is put over an egg.
  float inset = std::max(3.0f, g.w * 0.022f);
  mask.fillColor({0, 0, float(W), float(H)},
                 [&](float x, float y) { return sdEgg(x, y, g.c, g.w, g.h, g.pointy) + inset; },
                 {1, 1, 1, 1});
  layer.clipTo(mask);
  out.draw(layer, float(W) / 2, float(H) / 2);
  return {out, false};
}

// ---- coin, gem, tools ---------------------------------------------------------------------

Picture coinKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 96, 96);
  float W = float(out.width()), H = float(out.height()), R = std::min(W, H) / 2 - 3;
  Vec2 c{W / 2, H / 2};
  Box all{0, 0, W, H};
  std::string type = p.str("type", "coin");
  if (type == "coin") {
    out.fillColor(
        all, [&](float x, float y) { return sdCircle(x, y, c, R); }, parseColor("#8a5200"));
    out.fill(
        all, [&](float x, float y) { return sdCircle(x, y, c, R * 0.92f); },
        [&](float x, float y) {
          // The x term tilts the gradient: at the same height the right side is further towards
          // the dark gold than the left.
          return mix(parseColor("#ffe680"), parseColor("#e39a0c"),
                     clamp01((y - c.y + R) / (2 * R) + (x - c.x) / (4 * R)));
        });
    out.fill(
        all, [&](float x, float y) { return sdCircle(x, y, c, R * 0.7f); },
        [&](float, float y) {
          // Here the darker colour is at the top, the reverse of the face around it, which makes
          // the middle look sunk in.
          return mix(parseColor("#f0a416"), parseColor("#ffd54a"), clamp01((y - c.y + R) / (2 * R)));
        });
    auto star = starPoints({c.x, c.y + R * 0.03f}, R * 0.46f, R * 0.2f, 5, 0);
    out.fillColor(
        boundsOf(star), [&](float x, float y) { return sdPolygon(x, y, star) - R * 0.04f; },
        parseColor("#b86e00"));
    // The light star is a little smaller and further up and left than the dark one, so the dark
    // edge shows below it like a shadow.
    auto star2 = starPoints({c.x - R * 0.03f, c.y - R * 0.01f}, R * 0.42f, R * 0.18f, 5, 0);
    out.fillColor(
        boundsOf(star2), [&](float x, float y) { return sdPolygon(x, y, star2) - R * 0.02f; },
        parseColor("#fff3a8"));
    out.fill(
        all,
        [&](float x, float y) {
          return sdEllipse(x, y, {c.x - R * 0.38f, c.y - R * 0.45f}, R * 0.22f, R * 0.12f);
        },
        [&](float, float) {
          return Color{1, 1, 1, 0.8f};
        },
        2);
  } else if (type == "gem") {
    Color base = p.color("color", parseColor("#ff3d9a"));
    std::vector<Vec2> outline = {{c.x - R * 0.55f, c.y - R * 0.62f},
                                 {c.x + R * 0.55f, c.y - R * 0.62f},
                                 {c.x + R * 0.95f, c.y - R * 0.15f},
                                 {c.x, c.y + R * 0.9f},
                                 {c.x - R * 0.95f, c.y - R * 0.15f}};
    out.fillColor(
        boundsOf(outline, 8), [&](float x, float y) { return sdPolygon(x, y, outline) - R * 0.07f; },
        darken(base, 0.6f));
    struct Facet {
      std::vector<Vec2> pts;
      float shade;
    };
    Vec2 tl = outline[0], tr = outline[1], r = outline[2], b = outline[3], l = outline[4];
    Vec2 ml{c.x - R * 0.3f, c.y - R * 0.15f}, mr{c.x + R * 0.3f, c.y - R * 0.15f};
    // The facets share their corner points, so they meet without gaps inside the outline. A
    // positive shade lightens the base colour and a negative one darkens it: the top facet gets
    // 0.45 and the lower right one -0.25, as if lit from the upper left.
    std::vector<Facet> facets = {{{tl, tr, mr, ml}, 0.45f}, {{tl, ml, l}, 0.25f}, {{tr, r, mr}, 0.05f},
                                 {{l, ml, b}, 0.0f},        {{ml, mr, b}, 0.2f},  {{mr, r, b}, -0.25f}};
    for (const auto& f : facets) {
      Color fc = f.shade >= 0 ? lighten(base, f.shade) : darken(base, -f.shade);
      out.fillColor(
          boundsOf(f.pts), [&](float x, float y) { return sdPolygon(x, y, f.pts); }, fc);
    }
    auto spark = starPoints({c.x - R * 0.35f, c.y - R * 0.4f}, R * 0.32f, R * 0.06f, 4, 0);
    out.fillColor(boundsOf(spark), [&](float x, float y) { return sdPolygon(x, y, spark); },
                  {1, 1, 1, 0.95f});
  } else {
    throw RecipeError("coin 'type' must be coin or gem");
  }
  return {out, false};
}

// NOLINTNEXTLINE(readability-function-size): one short drawing per tool, side by side
Picture toolKind(const Params& p, const Context&) {
  std::string tool = p.required("tool");
  Color skin = p.color("skin", parseColor("#ffd2a8")), line = parseColor("#6b3b1e");
  if (tool == "hand") {
    Canvas out = sizedCanvas(p, 150, 540);
    float W = float(out.width());
    Box all{0, 0, W, float(out.height())};
    float cx = W / 2;
    // Paints the four parts of the hand, each widened by grow. It runs once in the line colour
    // with 5 and once in skin with 0, so the outline surrounds the hand as a whole and does not
    // show where the parts overlap.
    auto shape = [&](Canvas& c, float grow, const Color& col) {
      c.fillColor(
          all,
          [&](float x, float y) {
            return sdSegment(x, y, {cx, 40}, {cx, 250}, 24 + grow);
          },
          col);  // index finger
      c.fillColor(
          all,
          [&](float x, float y) {
            return sdRoundRect(x, y, {cx + 2, 300}, 52 + grow, 70 + grow, 34 + grow);
          },
          col);  // palm
      c.fillColor(
          all,
          [&](float x, float y) {
            return sdSegment(x, y, {cx - 40, 300}, {cx - 58, 240}, 17 + grow);
          },
          col);  // thumb
      c.fillColor(
          all,
          [&](float x, float y) {
            return sdRoundRect(x, y, {cx + 2, 430}, 36 + grow, 70 + grow, 20 + grow);
          },
          col);  // wrist
    };
    Canvas body(out.width(), out.height());
    shape(body, 5, line);
    shape(body, 0, skin);
    // Curled fingers and knuckle lines.
    for (int k = 0; k < 3; ++k) {
      // The fingers are at 262, 288 and 314. Each is a dark bar of radius 13 with a lighter one of
      // 9.5 over it, which leaves the dark edge between neighbours.
      float y = 262 + float(k) * 26;
      body.fillColor(
          all,
          [&](float x, float yy) {
            return sdSegment(x, yy, {cx + 8, y}, {cx + 50, y + 4}, 13);
          },
          line);
      body.fillColor(
          all,
          [&](float x, float yy) {
            return sdSegment(x, yy, {cx + 8, y}, {cx + 48, y + 4}, 9.5f);
          },
          lighten(skin, 0.1f));
    }
    body.fillColor(
        all,
        [&](float x, float y) {
          return sdSegment(x, y, {cx - 8, 180}, {cx + 8, 180}, 1.8f);
        },
        line.withAlpha(0.6f));
    body.fillColor(
        all,
        [&](float x, float y) {
          return sdRoundRect(x, y, {cx, 52}, 13, 11, 8);
        },
        parseColor("#fff0e4"));  // nail
    body.fill(
        all,
        [&](float x, float y) {
          return sdSegment(x, y, {cx - 10, 70}, {cx - 10, 230}, 5);
        },
        [](float, float) {
          return Color{1, 1, 1, 0.35f};
        },
        3);
    // Sleeve cuff.
    Color cuff = p.color("sleeve", parseColor("#3f7fe0"));
    // Drawn late, so the cuff hides the lower end of the wrist.
    body.fillColor(
        all,
        [&](float x, float y) {
          return sdRoundRect(x, y, {cx + 2, 500}, 58, 46, 16);
        },
        darken(cuff, 0.5f));
    body.fill(
        all,
        [&](float x, float y) {
          return sdRoundRect(x, y, {cx + 2, 500}, 53, 41, 13);
        },
        [&](float, float y) { return mix(lighten(cuff, 0.3f), cuff, clamp01((y - 460) / 80)); });
    out.draw(body, W / 2, float(out.height()) / 2);
    return {out, false};
  }
  if (tool == "rubberHammer") {
    Canvas out = sizedCanvas(p, 290, 210);
    float W = float(out.width()), H = float(out.height());
    Box all{0, 0, W, H};
    // The parts are placed relative to the canvas centre, while their sizes are fixed in pixels.
    // At the default size the head is at (82, 76).
    Vec2 head{W / 2 - 63, H / 2 - 29};
    Color rubber = p.color("color", parseColor("#ff4d5e")), wood = parseColor("#f0b25a");
    // Handle first, then the head over it.
    out.fillColor(
        all,
        [&](float x, float y) {
          return sdSegment(x, y, {head.x + 40, head.y + 4}, {W - 16, H / 2 + 28}, 15);
        },
        line);
    out.fill(
        all,
        [&](float x, float y) {
          return sdSegment(x, y, {head.x + 40, head.y + 4}, {W - 16, H / 2 + 28}, 11);
        },
        [&](float, float y) {
          return mix(lighten(wood, 0.3f), darken(wood, 0.15f), clamp01((y - head.y) / 60));
        });
    out.fillColor(
        all,
        [&](float x, float y) {
          return sdSegment(x, y, {W - 60, H / 2 + 19}, {W - 16, H / 2 + 28}, 13);
        },
        parseColor("#5a3a9a"));
    out.fillColor(
        all, [&](float x, float y) { return sdRoundRect(x, y, head, 56, 72, 26); }, darken(rubber, 0.6f));
    out.fill(
        all, [&](float x, float y) { return sdRoundRect(x, y, head, 51, 67, 23); },
        [&](float x, float) {
          // Runs across the head from its left edge at head.x - 51 to its right edge at head.x +
          // 51, a width of 102.
          return mix(lighten(rubber, 0.35f), darken(rubber, 0.15f), clamp01((x - head.x + 51) / 102));
        });
    for (float dy : {-52.0f, 52.0f})
      out.fillColor(
          all,
          [&](float x, float y) {
            return sdRoundRect(x, y, {head.x, head.y + dy}, 51, 9, 6);
          },
          darken(rubber, 0.25f));
    out.fill(
        all,
        [&](float x, float y) {
          return sdRoundRect(x, y, {head.x - 24, head.y - 8}, 9, 36, 9);
        },
        [](float, float) {
          return Color{1, 1, 1, 0.55f};
        },
        3);
    return {out, false};
  }
  throw RecipeError("tool must be hand or rubberHammer");
}

// ---- menu birds ---------------------------------------------------------------------------

Picture birdKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 200, 160);
  float W = float(out.width()), H = float(out.height());
  Box all{0, 0, W, H};
  int frame = p.integer("frame", 0);
  Color body = p.color("color", parseColor("#4aa3ff")), belly = p.color("belly", parseColor("#fff3d6"));
  Color line = darken(body, 0.6f);
  // The bird is laid out for a width of 200 and scaled by the width alone. It faces left: at that
  // width the beak's point is at x = 12 and the tail ends near 189.
  float u = W / 200.0f;
  Vec2 c{W * 0.52f, H * 0.58f};
  // Wing angle per frame: up, middle, down, middle.
  static const float wingAngles[4] = {-55, -10, 35, -10};
  // The double remainder also brings negative frames into 0..3: -1 gives frame 3.
  float wa = wingAngles[((frame % 4) + 4) % 4] * kPi / 180;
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
  // With the wing down, in frame 2, it belongs behind the body and is drawn first, darker. In the
  // other frames the angle is negative and the wing goes on last, over the body and lighter.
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
  // The dark shapes of body and head both come before their coloured ones. If each part were
  // finished in turn, the head's outline would cut across the body.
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

// NOLINTNEXTLINE(readability-function-size): the creature's parts, in drawing order
Canvas creatureCanvas(int number, int W, int H, bool flying) {
  Canvas out(W, H);
  Box all{0, 0, float(W), float(H)};
  // The number alone seeds the generator, so a creature looks the same at any size. The draws
  // below share one sequence: adding or removing one changes the features decided after it, for
  // existing numbers too.
  Rng rng(hashString("creature-" + std::to_string(number)));
  // Steps round the colour wheel by the golden angle, which keeps neighbouring numbers far apart
  // in hue: 1 gives 137.5, 2 gives 275.0 and 3 gives 52.5.
  float hue = std::fmod(float(number) * 137.508f, 360.0f);
  Color body = adjustHsv(parseColor("#ff6b6b"), hue, rng.range(0.65f, 0.95f), rng.range(0.85f, 1.0f));
  Color belly = lighten(body, 0.55f), line = darken(body, 0.65f);
  float u = float(std::min(W, H)) / 300.0f;
  Vec2 c{float(W) / 2, float(H) * 0.56f};
  int shape = rng.integer(0, 3);
  // Shape 1 is wide and low, 2 is tall and narrow, and the rest are round. The other parts are
  // placed by rx and ry and follow the body.
  float rx = (shape == 1   ? 100
              : shape == 2 ? 80
                           : 92) *
             u,
        ry = (shape == 1   ? 82
              : shape == 2 ? 104
                           : 92) *
             u;
  auto ell = [&](Vec2 at, float ax, float ay, const Color& col, float grow = 0) {
    out.fillColor(
        all, [&](float x, float y) { return sdEllipse(x, y, at, ax + grow, ay + grow); }, col);
  };
  if (flying) {
    for (int side : {-1, 1}) {
      Vec2 root{c.x + float(side) * rx * 0.7f, c.y - ry * 0.3f};
      out.fillColor(
          all,
          [&](float x, float y) {
            Vec2 q = rotate(Vec2{x, y} - root, float(side) * 0.5f);
            return sdEllipse(q.x, q.y, {float(side) * 45 * u, -20 * u}, 55 * u, 30 * u);
          },
          lighten(body, 0.7f).withAlpha(0.9f));
    }
  }
  // Feet, ears or horns, body, belly, eyes, mouth.
  for (int side : {-1, 1})
    ell({c.x + float(side) * rx * 0.45f, c.y + ry * 0.92f}, 26 * u, 16 * u, line, 0),
        ell({c.x + float(side) * rx * 0.45f, c.y + ry * 0.9f}, 22 * u, 12 * u, darken(body, 0.2f));
  int top = rng.integer(0, 3);
  // Horns, ears or feelers are drawn before the body, which then covers their roots.
  for (int side : {-1, 1}) {
    Vec2 base{c.x + float(side) * rx * 0.5f, c.y - ry * 0.8f};
    if (top == 0) {
      std::vector<Vec2> horn = {{base.x - 14 * u, base.y + 10 * u},
                                {base.x + float(side) * 16 * u, base.y - 52 * u},
                                {base.x + 16 * u, base.y + 10 * u}};
      out.fillColor(
          boundsOf(horn, 8), [&](float x, float y) { return sdPolygon(x, y, horn) - 4 * u; }, line);
      out.fillColor(
          boundsOf(horn, 8), [&](float x, float y) { return sdPolygon(x, y, horn); }, parseColor("#fff0c8"));
    } else if (top == 1) {
      ell({base.x, base.y - 8 * u}, 26 * u, 30 * u, line, 4 * u);
      ell({base.x, base.y - 8 * u}, 26 * u, 30 * u, body);
      ell({base.x, base.y - 6 * u}, 13 * u, 16 * u, belly);
    } else {
      Vec2 tip{base.x + float(side) * 20 * u, base.y - 58 * u};
      out.fillColor(
          all, [&](float x, float y) { return sdSegment(x, y, base, tip, 5 * u); }, line);
      ell(tip, 12 * u, 12 * u, line, 3 * u);
      ell(tip, 12 * u, 12 * u, parseColor("#ffe14d"));
    }
  }
  ell(c, rx, ry, line, 6 * u);
  out.fill(
      all, [&](float x, float y) { return sdEllipse(x, y, c, rx, ry); },
      [&](float x, float y) {
        return mix(lighten(body, 0.25f), darken(body, 0.1f),
                   clamp01((y - c.y + ry) / (2 * ry) + (x - c.x) / (4 * rx)));
      });
  ell({c.x, c.y + ry * 0.3f}, rx * 0.62f, ry * 0.55f, belly);
  for (int i = 0; i < 4; ++i) {
    Vec2 at{c.x + rng.range(-0.7f, 0.7f) * rx, c.y + rng.range(-0.6f, -0.1f) * ry};
    ell(at, 8 * u, 8 * u, darken(body, 0.2f).withAlpha(0.6f));
  }
  int eyes = 1 + rng.integer(0, 3);  // one, two or three eyes
  for (int e = 0; e < eyes; ++e) {
    // Centres the row of eyes on the body, 46 * u apart: two eyes sit at -23 and 23, three at -46,
    // 0 and 46, with the middle one raised by 12.
    float ex = eyes == 1 ? 0 : (float(e) - float(eyes - 1) / 2) * 46 * u;
    Vec2 at{c.x + ex, c.y - ry * 0.28f - (eyes == 3 && e == 1 ? 12 * u : 0)};
    float r = (eyes == 1 ? 32 : 22) * u;
    ell(at, r, r, line, 4 * u);
    ell(at, r, r, {1, 1, 1, 1});
    ell({at.x + 4 * u, at.y + 3 * u}, r * 0.5f, r * 0.5f, parseColor("#1c1630"));
    ell({at.x + 1 * u, at.y - 2 * u}, r * 0.18f, r * 0.18f, {1, 1, 1, 1});
  }
  Vec2 m{c.x, c.y + ry * 0.22f};
  out.fillColor(
      all, [&](float x, float y) { return std::max(sdEllipse(x, y, m, 30 * u, 20 * u), m.y - y); }, line);
  out.fillColor(
      all,
      [&](float x, float y) {
        return std::max(sdEllipse(x, y, {m.x, m.y + 8 * u}, 12 * u, 8 * u), m.y + 2 * u - y);
      },
      parseColor("#ff7a9a"));
  // This is the last random draw, so the teeth can change without affecting any other feature.
  if (rng.uniform() < 0.5f)
    for (int side : {-1, 1}) {
      std::vector<Vec2> tooth = {{m.x + float(side) * 16 * u, m.y},
                                 {m.x + float(side) * 6 * u, m.y},
                                 {m.x + float(side) * 11 * u, m.y + 10 * u}};
      out.fillColor(boundsOf(tooth, 4), [&](float x, float y) { return sdPolygon(x, y, tooth); },
                    {1, 1, 1, 1});
    }
  return out;
}

Picture tileKind(const Params& p, const Context&) {
  int number = p.integer("number", 1);
  if (number < 1) throw RecipeError("field 'number' must be a positive creature number");
  Canvas whole = sizedCanvas(p, 300, 300);
  // The whole creature is drawn for each tile and then cut. Tiles made with the same number, size
  // and 'flying' therefore fit together without sharing any state.
  Canvas art = creatureCanvas(number, whole.width(), whole.height(), p.flag("flying", false));
  auto grid = p.nums("grid", {2, 2});
  if (grid.size() != 2 || grid[0] < 1 || grid[1] < 1)
    throw RecipeError("field 'grid' must be [columns, rows]");
  int cols = int(grid[0]), rows = int(grid[1]);
  int index = p.integer("index", -1);
  // A negative index, the default, asks for the uncut picture.
  if (index < 0) return {art, false};
  if (index >= cols * rows) throw RecipeError("field 'index' is beyond the grid");
  int tw = art.width() / cols, th = art.height() / rows;
  Canvas tile(tw, th);
  // Tiles are counted along the rows from the top left. With 2 by 2 tiles of 150 pixels, index 3
  // is column 1, row 1 and starts at (150, 150). The size should divide evenly by the grid, as the
  // integer division drops any remainder.
  int x0 = (index % cols) * tw, y0 = (index / cols) * th;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      for (int k = 0; k < 4; ++k) tile.at(x, y)[k] = art.at(x0 + x, y0 + y)[k];
  return {tile, false};
}

// ---- font copy ----------------------------------------------------------------------------

std::filesystem::path fontFile(const Params& p) { return findFont(p.str("font", "text")); }

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------

uint64_t hashString(const std::string& s, uint64_t h) {
  // This is the FNV-1a step: mix in the byte, then multiply by the FNV prime, with overflow
  // wrapping as unsigned arithmetic defines. Reading unsigned bytes gives the same hash where char
  // is signed. Seeds come from this value, so changing it changes the random pictures.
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
    // A blank line is rendered as a space so that it still takes up a line's height.
    rendered.push_back(renderText(l.empty() ? " " : l, font, size));
    w = std::max(w, rendered.back().width());
    h += rendered.back().height();
  }
  // Leaves room for the outline, which is added at the end, and 3 pixels more. wrapText counts on
  // the same margin.
  int pad = int(std::ceil(outline)) + 3;
  Canvas t(w + 2 * pad, h + 2 * pad);
  int y = pad;
  for (const auto& r : rendered) {
    t.draw(r, float(t.width()) / 2, float(y) + float(r.height()) / 2);
    y += r.height();
  }
  // Vertical gradient fill over each pixel's coverage.
  for (int yy = 0; yy < t.height(); ++yy) {
    // The gradient covers the text block without its margin. With h 80 and pad 6, row 46 is
    // halfway between the two colours.
    Color c = mix(fill, fill2, clamp01(float(yy - pad) / float(std::max(1, h))));
    for (int x = 0; x < t.width(); ++x) {
      float* px = t.at(x, yy);
      // The rendered text serves as coverage: its alpha is combined with the fill's, and the
      // colours are written multiplied by the result, the form in which a Canvas keeps its pixels.
      float a = px[3] * c.a;
      px[0] = c.r * a, px[1] = c.g * a, px[2] = c.b * a, px[3] = a;
    }
  }
  // The outline comes after the fill, or the gradient would recolour it.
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
    // Fits the longer side of the ink into 1.5 times the radius: 30 pixels for a radius of 20.
    // Short text keeps its size.
    float s = std::min(1.0f, radius * 1.5f / std::max(b.x1 - b.x0, b.y1 - b.y0));
    c.draw(t, at.x + (float(t.width()) / 2 - (b.x0 + b.x1) / 2) * s,
           at.y + (float(t.height()) / 2 - (b.y0 + b.y1) / 2) * s, s);
  }
}

// An "erase" layer cuts its shape out of what is drawn so far instead of painting it.
void eraseLayer(Canvas& c, const Params& L, uint64_t seed) {
  Canvas mask(c.width(), c.height());
  drawOneLayer(mask, L, seed);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Works on alpha, so the layer's colour does not matter: where the mask is opaque the pixel
      // is cleared, and where it is half there, half remains.
      float keep = 1 - mask.at(x, y)[3];
      float* px = c.at(x, y);
      for (int k = 0; k < 4; ++k) px[k] *= keep;
    }
}

void drawLayers(Canvas& c, const std::vector<Params>& layers, uint64_t seed) {
  uint64_t k = 0;
  for (const auto& L : layers) {
    // Each layer gets its own seed by position, erase layers included, so two cracks with the same
    // settings in one list still differ.
    uint64_t layerSeed = seed + (k++) * 7919;
    if (L.flag("erase", false))
      eraseLayer(c, L, layerSeed);
    else
      drawOneLayer(c, L, layerSeed);
  }
}

Canvas mirrored(const Canvas& c) {
  Canvas m(c.width(), c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      for (int k = 0; k < 4; ++k) m.at(x, y)[k] = c.at(c.width() - 1 - x, y)[k];
  return m;
}

// The effects build on each other in this order: flip, silhouette, glow, ring, shadow, badge. The
// shadow is made from the picture with its ring and glow. The badge comes last, so its text is not
// mirrored and it is neither recoloured nor shadowed. The canvas keeps its size, so glow and
// shadow need empty space around the picture.
void finishPicture(Canvas& c, const Params& p) {
  if (p.flag("flip", false)) c = mirrored(c);
  if (p.has("silhouette")) c = c.tinted(p.color("silhouette", {0, 0, 0, 1}));
  if (p.has("glow")) {
    Params g = p.sub("glow");
    Canvas glow = c.tinted(g.color("color", parseColor("#fff27a"))).blurred(g.num("radius", 12));
    Canvas out(c.width(), c.height());
    // Drawing the same glow several times makes it denser without making it wider; a strength of 0
    // leaves it out.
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
    // The position is a share of the canvas: 0.82 on a canvas 200 wide is x = 164.
    Vec2 at = b.vec("at", {0.82f, 0.82f});
    drawBadge(c, b.str("text", ""), b.color("color", parseColor("#7b4dff")), r,
              {at.x * float(c.width()), at.y * float(c.height())});
  }
}

// Of the three function slots, the first makes a picture, the second a sound and the third names a
// file. Most kinds here fill the first alone; clipart also gives its source file, and font has
// nothing but a file.
void registerSpriteKinds(std::vector<Kind>& out) {
  out.push_back({"emoji", Output::Sprite, 1, emojiKind, nullptr, nullptr, "png"});
  out.push_back({"clipart", Output::Sprite, 1, clipartKind, nullptr, clipartSource, "png"});
  out.push_back({"egg", Output::Sprite, 1, eggKind, nullptr, nullptr, "png"});
  out.push_back({"crack", Output::Sprite, 1, crackKind, nullptr, nullptr, "png"});
  out.push_back({"digit", Output::Sprite, 1, digitKind, nullptr, nullptr, "png"});
  out.push_back({"text", Output::Sprite, 2, textKind, nullptr, nullptr, "png"});
  out.push_back({"button", Output::Sprite, 1, buttonKind, nullptr, nullptr, "png"});
  out.push_back({"panel", Output::Sprite, 1, panelKind, nullptr, nullptr, "png"});
  out.push_back({"shape", Output::Sprite, 1, shapeKind, nullptr, nullptr, "png"});
  out.push_back({"coin", Output::Sprite, 1, coinKind, nullptr, nullptr, "png"});
  out.push_back({"tool", Output::Sprite, 1, toolKind, nullptr, nullptr, "png"});
  out.push_back({"bird", Output::Sprite, 1, birdKind, nullptr, nullptr, "png"});
  out.push_back({"tile", Output::Sprite, 1, tileKind, nullptr, nullptr, "png"});
  out.push_back({"font", Output::File, 1, nullptr, nullptr, fontFile, "ttf"});
}

const std::vector<Kind>& allKinds() {
  // Built on the first call and not changed after that, so the pointers findKind hands out stay
  // valid while the program runs.
  static const std::vector<Kind> kinds = [] {
    std::vector<Kind> k;
    registerSpriteKinds(k);
    registerScenicKinds(k);
    registerSoundKinds(k);
    registerIconKinds(k);
    return k;
  }();
  return kinds;
}

// Returns the first entry with the name, or null for an unknown one, which the caller must check.
const Kind* findKind(const std::string& name) {
  for (const auto& k : allKinds())
    if (name == k.name) return &k;
  return nullptr;
}

}  // namespace assetgen
