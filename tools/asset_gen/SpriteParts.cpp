// Pieces that several sprite kinds draw with.
#include "tools/asset_gen/SpriteParts.h"

#include <cmath>

namespace assetgen {

void crackPoints(Rng& rng, Vec2 start, float dirDeg, float len, int segs, float jitter,
                 std::vector<Vec2>& out) {
  out.push_back(start);
  Vec2 p = start;
  float dir = rad(dirDeg);
  for (int i = 0; i < segs; ++i) {
    float turn = rng.range(-jitter, jitter);
    // Each turn is measured from the fixed dir and not from the last step, so bends do not add up
    // and the line keeps its course.
    float d = dir + turn * ((i % 2) ? 1.0f : -1.0f);
    // A len of 100 in 5 steps gives 14 to 26 for each.
    float step = len / float(segs) * rng.range(0.7f, 1.3f);
    p = p + Vec2{std::cos(d), std::sin(d)} * step;
    out.push_back(p);
  }
}

void strokePolyline(Canvas& c, const std::vector<Vec2>& pts, float width, const Color& col, float taper) {
  // Fewer than two points draw nothing. With 5 points and a taper of 0.8 the last segment has t0 =
  // 0.75 and keeps 40 percent of the width.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float t0 = float(i) / float(pts.size() - 1);
    float w = width * (1 - taper * t0);
    Vec2 a = pts[i], b = pts[i + 1];
    Box box{std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w, std::max(a.y, b.y) + w};
    c.fillColor(
        box, [&](float x, float y) { return sdSegment(x, y, a, b, w / 2); }, col);
  }
}

}  // namespace assetgen
