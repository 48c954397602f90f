// The layer list that "shape", "panel" and the stickers' "extra" draw, and the "shape" kind.
#include <cmath>
#include <functional>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

namespace {

// Turns a list of recipe layers into pixels on a Canvas. drawLayers walks the list in order and
// gives each layer its own seed; drawOneLayer works out the placement and looks the type up in two
// tables. Shape types return a distance function and a box, which paintShape fills and strokes,
// while painted types draw straight onto the canvas. makePaint supplies the colour function for
// fills, flat or as a gradient over the layer's box. Erase layers take the same route onto a
// separate mask. Later layers cover earlier ones, so the order of the list is part of the picture.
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
      return [=](float x, float y) { return mix(c, c2, clamp01(length(Vec2{x, y} - ctr) / r)); };
    }
    float angle = rad(L.num("gradientAngle", 90));  // 90: top to bottom
    Vec2 dir{std::cos(angle), std::sin(angle)};
    Vec2 ctr{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    // Half the box's extent along dir, so that the gradient reaches its two end colours just at
    // the outermost corners in that direction. A box 40 wide and 20 high gives 10 at 90 degrees,
    // 20 at 0 and about 21.2 at 45.
    float half = std::fabs(dir.x) * (b.x1 - b.x0) / 2 + std::fabs(dir.y) * (b.y1 - b.y0) / 2;
    return [=](float x, float y) {
      return mix(c, c2, clamp01(0.5f + dot(Vec2{x, y} - ctr, dir) / (2 * half)));
    };
  }
  return [=](float, float) { return c; };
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
    Vec2 q = rotate(Vec2{x, y} - at, -rot) + at;
    return sdEllipse(q.x, q.y, at, rx, ry);
  };
  // The larger radius on both axes covers the ellipse at whatever angle it is turned.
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
  float m = std::sqrt(hw * hw + hh * hh);
  return {sdf, {at.x - m, at.y - m, at.x + m, at.y + m}};
}

Shape polygonShape(const Params& L, Placement) {
  auto v = L.nums("points", {});
  // The points are canvas coordinates: 'at' and 'rotate' do not move a polygon. Six numbers make
  // the smallest outline, a triangle, and an odd count would leave an x without its y.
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
      // k is 1 where i is a multiple of 24, which gives n tips at radius outer, and falls to 0
      // midway between them. The sixth power makes it fall fast and so draws the sides in towards
      // inner. With 4 points the outline has 96 vertices, and the tips are at i = 0, 24, 48 and
      // 72.
      float k = std::pow(std::fabs(std::cos(float(n) * a / 2 - float(n) * rot / 2)), 6.0f);
      float r = inner + (outer - inner) * k;
      pts.push_back({at.x + std::cos(a - kPi / 2) * r, at.y + std::sin(a - kPi / 2) * r});
    }
  } else {
    pts = starPoints(at, outer, inner, n, rot);
  }
  float round = L.num("round", 0);
  return {[pts, round](float x, float y) { return sdPolygon(x, y, pts) - round; }, boundsOf(pts, round + 2)};
}

Shape starShape(const Params& L, Placement pl) { return starLikeShape(L, pl, false); }
Shape sparkleShape(const Params& L, Placement pl) { return starLikeShape(L, pl, true); }

Shape ringShape(const Params& L, Placement pl) {
  Vec2 at = pl.at;
  float r = L.num("r", 20), w = L.num("width", 4);
  // The distance to a circle is zero on its line, so its absolute value less w / 2 is negative in
  // a band w wide centred on r. With r 20 and width 4 the band runs from 18 to 22.
  return {[=](float x, float y) { return std::fabs(sdCircle(x, y, at, r)) - w / 2; },
          {at.x - r - w, at.y - r - w, at.x + r + w, at.y + r + w}};
}

// Fills a shape layer ("fill": false leaves only the stroke) and strokes its outline.
void paintShape(Canvas& c, const Params& L, const Shape& shape) {
  const Sdf& sdf = shape.sdf;
  Box box = shape.box;
  if (L.flag("fill", true)) c.fill(box, sdf, makePaint(L, box), L.num("soft", 1));
  if (L.has("stroke")) {
    Params s = L.sub("stroke");
    float w = s.num("width", 3);
    Color sc = s.color("color", {0, 0, 0, 1});
    // The stroke is centred on the outline and reaches w / 2 beyond the shape, so the shape's own
    // box would cut it off.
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
  Color c1 = L.color("color", {1, 1, 0.8f, 0.8f}), c2 = L.color("color2", c1.withAlpha(0));
  float op = L.num("opacity", 1);
  auto raySdf = [=](float x, float y) {
    Vec2 d = Vec2{x, y} - at;
    float r = length(d);
    float a = std::atan2(d.y, d.x) - rot;
    float period = 2 * kPi / float(n);
    float u = std::fmod(a, period);
    if (u < 0) u += period;
    float off = std::fabs(u - period / 2);  // angular distance from the ray's axis
    float halfWidth = period * spread / 2;
    // An angle times the radius is an arc length, which puts this term in pixels like the two
    // radial terms that max combines it with. The floor of 1 keeps the product from vanishing at
    // the centre, where r goes to 0.
    float dAng = (off - halfWidth) * std::max(r, 1.0f);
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
        // The alpha falls from full at the centre to none at r. With power 2 a pixel halfway out
        // gets a quarter of the colour's alpha; a higher power draws the light in towards the
        // centre.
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
  // R is chosen so that both circles pass through the leaf's tips. Length 60 and width 30 give R =
  // (900 + 225) / 30 = 37.5 and off = 22.5, and the tip at (30, 0) is then 37.5 from either
  // centre.
  float off = R - wid / 2;
  Sdf sdf = [=](float x, float y) {
    Vec2 q = rotate(Vec2{x, y} - at, -rot);
    return std::max(sdCircle(q.x, q.y, {0, -off}, R), sdCircle(q.x, q.y, {0, off}, R));
  };
  Box box = {at.x - len, at.y - len, at.x + len, at.y + len};
  Paint paint = makePaint(L, box);
  c.fill(box, sdf, paint);
  if (L.has("vein")) {
    Color v = L.color("vein", {0, 0, 0, 0.3f});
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
  // Mixing 'key' into the seed lets two cracks differ by their key, while the same seed and key
  // give the same crack again.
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
  c.draw(e, pl.at.x, pl.at.y, h / float(e.height()), L.num("opacity", 1), pl.rot);
}

void paintEgg(Canvas& c, const Params& L, Placement pl, uint64_t) {
  Params sub = L.sub("egg");
  int w = int(L.num("w", 100)), h = int(L.num("h", 130));
  Canvas e = eggCanvas(sub, w, h, true);
  c.draw(e, pl.at.x, pl.at.y, 1, 1, pl.rot);
}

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

// A layer sits at the centre of the canvas unless 'at' says otherwise, and 'rotate' is turned from
// degrees into the radians that Placement carries. The shape table is searched first, then the
// painted one, and a name in neither is an error in the recipe. A new type needs a function with
// its table's signature and an entry in that table.
void drawOneLayer(Canvas& c, const Params& L, uint64_t seed) {
  std::string type = L.required("type");
  Placement pl{L.vec("at", {float(c.width()) / 2, float(c.height()) / 2}), rad(L.num("rotate", 0))};
  for (const auto& t : kShapeTypes)
    if (type == t.name) return paintShape(c, L, t.shape(L, pl));
  for (const auto& t : kPaintedTypes)
    if (type == t.name) return t.paint(c, L, pl, seed);
  throw RecipeError("unknown layer type \"" + type + "\"");
}

Picture shapeKind(const Params& p, const Context& ctx) {
  Canvas out = sizedCanvas(p, 100, 100);
  if (p.has("fillColor")) out.clear(p.color("fillColor", {0, 0, 0, 1}));
  drawLayers(out, p.list("layers"), ctx.seed);
  if (p.has("hue") || p.has("saturation") || p.has("brightness"))
    out.adjustHsv(p.num("hue", 0), p.num("saturation", 1), p.num("brightness", 1));
  return {out, p.flag("opaque", false)};
}

}  // namespace

// An "erase" layer cuts its shape out of what is drawn so far instead of painting it.
void eraseLayer(Canvas& c, const Params& L, uint64_t seed) {
  Canvas mask(c.width(), c.height());
  drawOneLayer(mask, L, seed);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // The layer's alpha alone decides how much is cut, not its colour. A mask alpha of 0.25
      // keeps 0.75 of the pixel, so a soft or translucent layer cuts a soft hole. The four
      // channels are scaled together because colours are stored multiplied by their alpha.
      float keep = 1 - mask.at(x, y)[3];
      float* px = c.at(x, y);
      for (int k = 0; k < 4; ++k) px[k] *= keep;
    }
}

void drawLayers(Canvas& c, const std::vector<Params>& layers, uint64_t seed) {
  uint64_t k = 0;
  for (const auto& L : layers) {
    // k counts erase layers too, so adding or removing a layer changes the seed of the layers
    // after it, and with it their random shapes. With seed 5 the third layer gets 5 + 2 * 7919 =
    // 15843.
    uint64_t layerSeed = seed + (k++) * 7919;
    if (L.flag("erase", false))
      eraseLayer(c, L, layerSeed);
    else
      drawOneLayer(c, L, layerSeed);
  }
}

void registerLayerKinds(std::vector<Kind>& out) {
  out.push_back({"shape", Output::Sprite, 1, shapeKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
