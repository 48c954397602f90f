#pragma once
// What the sprite kinds' files share: angles, paint and distance functions, strokes, and the
// registration of each family of kinds (in the order allKinds lists them).
#include <functional>
#include <vector>

#include "tools/asset_gen/Canvas.h"
#include "tools/asset_gen/Kinds.h"

namespace assetgen {

constexpr float kPi = 3.14159265358979f;
inline float rad(float deg) { return deg * kPi / 180.0f; }

using Paint = std::function<Color(float, float)>;
using Sdf = std::function<float(float, float)>;

// A jagged line from `start`: `segs` steps of about len / segs, turning by up to `jitter` each.
void crackPoints(Rng& rng, Vec2 start, float dirDeg, float len, int segs, float jitter,
                 std::vector<Vec2>& out);
// Round-capped segments through `pts`, `width` wide, narrowing by `taper` towards the end.
void strokePolyline(Canvas& c, const std::vector<Vec2>& pts, float width, const Color& col, float taper = 0);

void registerEggKinds(std::vector<Kind>& out);       // egg, crack
void registerUiKinds(std::vector<Kind>& out);        // digit, text, button, panel
void registerLayerKinds(std::vector<Kind>& out);     // shape
void registerItemKinds(std::vector<Kind>& out);      // coin, tool
void registerCreatureKinds(std::vector<Kind>& out);  // bird, tile

}  // namespace assetgen
