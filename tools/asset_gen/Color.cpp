/*
 * Turns hex colour text into float channels and shifts colours through HSV. Neither job keeps
 * state between calls. Malformed text raises std::invalid_argument, while the HSV path clamps
 * saturation and value instead.
 */
#include "tools/asset_gen/Color.h"

#include <stdexcept>

namespace assetgen {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Color parseColor(const std::string& text) {
  if (text.empty() || text[0] != '#')
    throw std::invalid_argument("colour must start with '#': \"" + text + "\"");
  std::string h = text.substr(1);
  if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
  if (h.size() != 6 && h.size() != 8)
    throw std::invalid_argument("colour needs 3, 6 or 8 hex digits: \"" + text + "\"");
  // Alpha starts at 1, so six digits give an opaque colour.
  float ch[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < h.size(); i += 2) {
    int hi = hexDigit(h[i]), lo = hexDigit(h[i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("bad hex digit in colour \"" + text + "\"");
    // "9f" gives 9 * 16 + 15 = 159, stored as about 0.624.
    ch[i / 2] = float(hi * 16 + lo) / 255.0f;
  }
  return {ch[0], ch[1], ch[2], ch[3]};
}

Color adjustHsv(const Color& c, float hueDegrees, float saturation, float value) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float d = mx - mn, h = 0;
  // Greys have no hue, and dividing by a near-zero d would blow up; h stays 0.
  if (d > 1e-6f) {
    if (mx == c.r)
      h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g)
      h = (c.b - c.r) / d + 2;
    else
      h = (c.r - c.g) / d + 4;
    h *= 60;
  }
  float s = mx > 1e-6f ? d / mx : 0, v = mx;
  h = std::fmod(h + hueDegrees, 360.0f);
  if (h < 0) h += 360;
  s = clamp01(s * saturation);
  v = clamp01(v * value);
  // Pure red turned by 90 degrees has cc = 1, x = 0.5 and m = 0; sector 1 then yields (0.5, 1, 0).
  float cc = v * s, x = cc * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1)), m = v - cc;
  float r = 0, g = 0, b = 0;
  // Adding 360 to a tiny negative hue can round to exactly 360; the modulo maps that to sector 0.
  int sector = int(h / 60) % 6;
  switch (sector) {
    case 0:
      r = cc, g = x;
      break;
    case 1:
      r = x, g = cc;
      break;
    case 2:
      g = cc, b = x;
      break;
    case 3:
      g = x, b = cc;
      break;
    case 4:
      r = x, b = cc;
      break;
    default:
      r = cc, b = x;
      break;
  }
  return {r + m, g + m, b + m, c.a};
}

}  // namespace assetgen
