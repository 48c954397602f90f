/*
 * Paints, filters and exports pictures held as float RGBA, and measures distances to shapes.
 * Pixels are stored with colour already multiplied by alpha, so blending and averaging need no
 * special case for see-through pixels; adjustHsv and toBytes divide the alpha out again. clear,
 * draw, clipTo and adjustHsv change the canvas in place, while tinted, blurred, resized and
 * outlined return a new one. The free sd functions do not touch a canvas: they return a distance
 * that is negative inside the shape and positive outside.
 */
#include "tools/asset_gen/Canvas.h"

#include <limits>

namespace assetgen {

// Stops must be in rising order; positions beyond either end take the end colour.
Color sampleStops(const Stops& stops, float t) {
  if (stops.empty()) return {};
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].first) {
      float span = stops[i].first - stops[i - 1].first;
      // Between stops at 0.2 and 0.6, t = 0.3 mixes in a quarter of the second. Two stops at one
      // position make a hard step: t on it takes the earlier colour, anything beyond starts from
      // the later.
      return mix(stops[i - 1].second, stops[i].second, span > 0 ? (t - stops[i - 1].first) / span : 1);
    }
  return stops.back().second;
}

// Replaces the pixels without blending, even when `c` is see-through.
void Canvas::clear(const Color& c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

namespace {
// Premultiplied bilinear sample; outside the picture is transparent.
void sampleBilinear(const Canvas& s, float x, float y, float out[4]) {
  // Pixel centres lie at half coordinates: x = 2.5 becomes 2 with no fraction and reads pixel 2
  // alone.
  x -= 0.5f;
  y -= 0.5f;
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  out[0] = out[1] = out[2] = out[3] = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      int px = ix + i, py = iy + j;
      // Skipped neighbours still keep their share of the weight, so the picture's border fades out
      // softly.
      if (px < 0 || py < 0 || px >= s.width() || py >= s.height()) continue;
      float wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      const float* p = s.at(px, py);
      for (int k = 0; k < 4; ++k) out[k] += p[k] * wgt;
    }
}

float cubicWeight(float t) {
  // Catmull-Rom keeps edges sharp without much ringing.
  t = std::fabs(t);
  // The weight is 1 at distance 0, 0 at distance 1, and slightly negative between 1 and 2 (-0.0625
  // at 1.5), so results can leave the range of the inputs.
  if (t < 1) return 1.5f * t * t * t - 2.5f * t * t + 1;
  if (t < 2) return -0.5f * t * t * t + 2.5f * t * t - 4 * t + 2;
  return 0;
}

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void edt1d(const std::vector<double>& f, std::vector<double>& d, int n, std::vector<int>& v,
           std::vector<double>& z) {
  // Each entry of f is a parabola standing at its index. v lists those that form the lower
  // envelope, and v[k] is lowest from z[k] to z[k + 1], so z needs n + 1 places.
  const double inf = std::numeric_limits<double>::infinity();
  int k = 0;
  v[0] = 0;
  z[0] = -inf;
  z[1] = inf;
  // Where the parabolas of q and p meet. Infinite values in f would give NaN here, so callers use
  // a large finite number.
  auto cross = [&](int q, int p) {
    return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / double(2 * q - 2 * p);
  };
  for (int q = 1; q < n; ++q) {
    double s = cross(q, v[k]);
    // The last parabola is hidden if the new one undercuts it before its range even starts. z[0]
    // is minus infinity, which ends the loop at k = 0.
    while (s <= z[k]) {
      --k;
      s = cross(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = inf;
  }
  // Positions only rise, so k never has to go back and the pass stays linear.
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < double(q)) ++k;
    double dq = double(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}
}  // namespace

void Canvas::draw(const Canvas& src, float cx, float cy, float scale, float opacity, float rotation) {
  if (scale <= 0 || src.w_ == 0) return;
  float hw = float(src.w_) * scale / 2, hh = float(src.h_) * scale / 2;
  // Half the diagonal covers the picture at any rotation.
  float reach = std::sqrt(hw * hw + hh * hh);
  int x0 = std::max(0, int(cx - reach) - 1), x1 = std::min(w_, int(cx + reach) + 2);
  int y0 = std::max(0, int(cy - reach) - 1), y1 = std::min(h_, int(cy + reach) + 2);
  // The loop runs over target pixels and turns each back into the source, hence the negated angle.
  // Going the other way would leave holes when enlarging.
  float c = std::cos(-rotation), s = std::sin(-rotation);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      float sx = (dx * c - dy * s) / scale + float(src.w_) / 2;
      float sy = (dx * s + dy * c) / scale + float(src.h_) / 2;
      if (sx < -1 || sy < -1 || sx > float(src.w_) + 1 || sy > float(src.h_) + 1) continue;
      float v[4];
      sampleBilinear(src, sx, sy, v);
      float a = v[3] * opacity;
      if (a <= 0) continue;
      float* p = at(x, y);
      // Source over target with premultiplied colour: v already contains its alpha, so only
      // opacity is applied to it.
      float k = 1 - a;
      p[0] = v[0] * opacity + p[0] * k;
      p[1] = v[1] * opacity + p[1] * k;
      p[2] = v[2] * opacity + p[2] * k;
      p[3] = a + p[3] * k;
    }
}

void Canvas::clipTo(const Canvas& mask) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float m = mask.alphaAt(x, y);
      float* p = at(x, y);
      // Colour has to shrink together with alpha, or it would no longer match the premultiplied
      // form.
      for (int k = 0; k < 4; ++k) p[k] *= m;
    }
}

// Gives a silhouette: only the alpha of the picture survives, filled with `c`.
Canvas Canvas::tinted(const Color& c) const {
  Canvas out(w_, h_);
  for (size_t i = 0; i < px_.size(); i += 4) {
    float a = px_[i + 3] * c.a;
    out.px_[i] = c.r * a;
    out.px_[i + 1] = c.g * a;
    out.px_[i + 2] = c.b * a;
    out.px_[i + 3] = a;
  }
  return out;
}

Canvas Canvas::blurred(float radius) const {
  // Three box passes approximate a gaussian.
  Canvas a = *this, b(w_, h_);
  // Radius 10 gives r = 6, a window of 13 pixels. Since r is at least 1, radius 0 still blurs
  // slightly.
  int r = std::max(1, int(std::lround(radius / 1.7f)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h_; ++y) {
      // A running sum over the window: each step adds the pixel that enters and subtracts the one
      // that leaves, so the cost does not grow with r.
      float acc[4] = {0, 0, 0, 0};
      for (int x = -r; x <= r; ++x)
        if (x >= 0 && x < w_)
          for (int k = 0; k < 4; ++k) acc[k] += a.at(x, y)[k];
      for (int x = 0; x < w_; ++x) {
        // The divisor stays the full window at the borders too, so what lies outside counts as
        // transparent.
        for (int k = 0; k < 4; ++k) b.at(x, y)[k] = acc[k] / float(2 * r + 1);
        int xo = x - r, xi = x + r + 1;
        if (xo >= 0)
          for (int k = 0; k < 4; ++k) acc[k] -= a.at(xo, y)[k];
        if (xi < w_)
          for (int k = 0; k < 4; ++k) acc[k] += a.at(xi, y)[k];
      }
    }
    // Rows went from a to b and columns go back from b to a, so each pass ends with its result in
    // a.
    for (int x = 0; x < w_; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int y = -r; y <= r; ++y)
        if (y >= 0 && y < h_)
          for (int k = 0; k < 4; ++k) acc[k] += b.at(x, y)[k];
      for (int y = 0; y < h_; ++y) {
        for (int k = 0; k < 4; ++k) a.at(x, y)[k] = acc[k] / float(2 * r + 1);
        int yo = y - r, yi = y + r + 1;
        if (yo >= 0)
          for (int k = 0; k < 4; ++k) acc[k] -= b.at(x, yo)[k];
        if (yi < h_)
          for (int k = 0; k < 4; ++k) acc[k] += b.at(x, yi)[k];
      }
    }
  }
  return a;
}

Canvas Canvas::resized(int w, int h) const {
  Canvas out(w, h);
  float sx = float(w_) / float(w), sy = float(h_) / float(h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps pixel centre to pixel centre: from 4 to 2 pixels wide, x = 0 lands on 0.5, midway
      // between source pixels 0 and 1.
      float fx = (float(x) + 0.5f) * sx - 0.5f, fy = (float(y) + 0.5f) * sy - 0.5f;
      int ix = int(std::floor(fx)), iy = int(std::floor(fy));
      float acc[4] = {0, 0, 0, 0}, wsum = 0;
      for (int j = -1; j <= 2; ++j)
        for (int i = -1; i <= 2; ++i) {
          int px = std::clamp(ix + i, 0, w_ - 1), py = std::clamp(iy + j, 0, h_ - 1);
          float wgt = cubicWeight(fx - float(ix + i)) * cubicWeight(fy - float(iy + j));
          const float* p = at(px, py);
          for (int k = 0; k < 4; ++k) acc[k] += p[k] * wgt;
          wsum += wgt;
        }
      float* o = out.at(x, y);
      // The negative weights can push alpha outside 0 to 1, and colour above alpha. The clamps
      // restore both, since premultiplied colour may not exceed its alpha.
      float a = std::clamp(acc[3] / wsum, 0.0f, 1.0f);
      o[3] = a;
      for (int k = 0; k < 3; ++k) o[k] = std::clamp(acc[k] / wsum, 0.0f, a);
    }
  return out;
}

std::vector<float> Canvas::distanceOutside() const {
  // Stands for "no shape here" and must be finite for edt1d. On a canvas without a pixel of alpha
  // 0.5 or more, all distances come out huge.
  const double far = 1e20;
  int n = std::max(w_, h_);
  std::vector<double> grid(size_t(w_) * size_t(h_)), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (int i = 0; i < w_ * h_; ++i) grid[i] = px_[size_t(i) * 4 + 3] >= 0.5f ? 0 : far;
  // Columns first, then rows on their result, which works because squared distances add up: a
  // shape pixel 4 down and 3 across gives 16, then 16 + 9 = 25, and the root is 5.
  for (int x = 0; x < w_; ++x) {
    for (int y = 0; y < h_; ++y) f[y] = grid[size_t(y) * w_ + x];
    edt1d(f, d, h_, v, z);
    for (int y = 0; y < h_; ++y) grid[size_t(y) * w_ + x] = d[y];
  }
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) f[x] = grid[size_t(y) * w_ + x];
    edt1d(f, d, w_, v, z);
    for (int x = 0; x < w_; ++x) grid[size_t(y) * w_ + x] = d[x];
  }
  std::vector<float> out(grid.size());
  for (size_t i = 0; i < grid.size(); ++i) out[i] = float(std::sqrt(grid[i]));
  return out;
}

// The result has the same size, so the picture needs at least `width` empty pixels around it or
// the outline is cut off.
Canvas Canvas::outlined(float width, const Color& c) const {
  std::vector<float> dist = distanceOutside();
  Canvas out(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      // Fades over one pixel: with width 3, distance 2 is fully covered, 3 half and 4 not at all.
      // The inside is filled as well, so soft picture edges lie on the outline colour.
      float cov = clamp01(width - dist[size_t(y) * w_ + x] + 0.5f);
      out.blend(x, y, c, cov);
    }
  out.draw(*this, float(w_) / 2, float(h_) / 2);
  return out;
}

void Canvas::adjustHsv(float hueDegrees, float saturation, float value) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    float a = px_[i + 3];
    // Nothing to recolour here, and the next line would divide by zero.
    if (a <= 0) continue;
    Color c{px_[i] / a, px_[i + 1] / a, px_[i + 2] / a, a};
    // Qualified because the member of the same name hides the free function.
    c = assetgen::adjustHsv(c, hueDegrees, saturation, value);
    px_[i] = c.r * a;
    px_[i + 1] = c.g * a;
    px_[i + 2] = c.b * a;
  }
}

Box Canvas::opaqueBounds(float threshold) const {
  int x0 = w_, y0 = h_, x1 = -1, y1 = -1;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      if (at(x, y)[3] > threshold) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, 0, 0};
  // Right and bottom are exclusive: a single pixel at (3, 5) gives 3, 5, 4, 6.
  return {float(x0), float(y0), float(x1 + 1), float(y1 + 1)};
}

std::vector<uint8_t> Canvas::toBytes(bool opaque) const {
  int ch = opaque ? 3 : 4;
  std::vector<uint8_t> out(size_t(w_) * size_t(h_) * size_t(ch));
  auto q = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
  for (size_t i = 0, o = 0; i < px_.size(); i += 4, o += size_t(ch)) {
    float a = px_[i + 3];
    if (opaque) {
      // Backdrops are flattened on black so that any gap shows as shadow, not a hole.
      out[o] = q(px_[i]);
      out[o + 1] = q(px_[i + 1]);
      out[o + 2] = q(px_[i + 2]);
    } else if (a > 0) {
      // Files want colour without alpha in it: full red at alpha 0.5 is stored as 0.5 and leaves
      // here as 255 with alpha 128. The opaque branch would write 128 for it.
      out[o] = q(px_[i] / a);
      out[o + 1] = q(px_[i + 1] / a);
      out[o + 2] = q(px_[i + 2] / a);
      out[o + 3] = q(a);
    } else {
      out[o] = out[o + 1] = out[o + 2] = out[o + 3] = 0;
    }
  }
  return out;
}

float sdEllipse(float x, float y, Vec2 c, float rx, float ry) {
  // Scaled-circle distance corrected by the gradient length: good enough near the edge.
  float dx = (x - c.x) / rx, dy = (y - c.y) / ry;
  float k0 = std::sqrt(dx * dx + dy * dy);
  // At the centre k1 is zero too; the nearest edge is the smaller radius away.
  if (k0 < 1e-6f) return -std::min(rx, ry);
  float k1 = std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
  // Exact for a circle: radius 10 and a point 15 away give 1.5 * 0.5 / 0.15 = 5.
  return k0 * (k0 - 1) / k1;
}

float sdRoundRect(float x, float y, Vec2 c, float hw, float hh, float radius) {
  // A radius above either half size would turn the inner box inside out.
  radius = std::min({radius, hw, hh});
  float qx = std::fabs(x - c.x) - hw + radius, qy = std::fabs(y - c.y) - hh + radius;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The root measures outside the inner box and the min term inside it. With half sizes 10 and
  // radius 2, a point 12 to the right gives 4 + 0 - 2 = 2.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float sdSegment(float x, float y, Vec2 a, Vec2 b, float r) {
  Vec2 p{x, y}, pa = p - a, ba = b - a;
  float len2 = dot(ba, ba);
  // The nearest place on the segment, 0 at a and 1 at b. A segment without length becomes a disc
  // around a.
  float h = len2 > 0 ? std::clamp(dot(pa, ba) / len2, 0.0f, 1.0f) : 0;
  return length(pa - ba * h) - r;
}

float sdPolygon(float x, float y, const std::vector<Vec2>& v) {
  Vec2 p{x, y};
  // Needs at least one corner. Distances stay squared until the end, so only one root is taken.
  float d = dot(p - v[0], p - v[0]), s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    float len2 = dot(e, e);
    Vec2 b = w - e * (len2 > 0 ? std::clamp(dot(w, e) / len2, 0.0f, 1.0f) : 0);
    d = std::min(d, dot(b, b));
    // Each edge that crosses the point's height on one side of it flips the sign, so an odd count
    // means inside. One end is compared with >= and the other with <, so a shared corner is not
    // counted twice.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int points, float rotationRad) {
  std::vector<Vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    // The quarter turn back puts the first outer point at the top, since y grows downwards.
    float ang = rotationRad - float(M_PI) / 2 + float(i) * float(M_PI) / float(points);
    float r = (i % 2 == 0) ? outer : inner;
    pts.push_back({c.x + std::cos(ang) * r, c.y + std::sin(ang) * r});
  }
  return pts;
}

Box boundsOf(const std::vector<Vec2>& pts, float pad) {
  // Starts inside out so that the first point sets all four sides; an empty list leaves it that
  // way.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (auto& p : pts) {
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

float sdEgg(float x, float y, Vec2 c, float w, float h, float pointy) {
  // An ellipse whose half-width shrinks towards the top: implicit function over its gradient.
  auto f = [&](float px, float py) {
    float v = (py - c.y) / (h / 2);  // -1 top, +1 bottom
    // The divisor makes the half-width exactly w / 2 at v = 0.5. With pointy 0.4 it is about 0.73
    // of that at the top and 1.09 at the bottom.
    float rx = (w / 2) * (1 + pointy * v * 0.5f) / (1 + pointy * 0.25f);
    float u = (px - c.x) / rx;
    return u * u + v * v - 1;
  };
  float f0 = f(x, y), e = 0.5f;
  // Slopes are measured over one pixel; dividing by their length turns the implicit value into an
  // approximate distance in pixels.
  float gx = (f(x + e, y) - f(x - e, y)) / (2 * e), gy = (f(x, y + e) - f(x, y - e)) / (2 * e);
  float g = std::sqrt(gx * gx + gy * gy);
  // Near the middle the slope vanishes, so a plainly negative value proportional to the height is
  // returned instead.
  return g > 1e-6f ? f0 / g : f0 * h;
}

}  // namespace assetgen
