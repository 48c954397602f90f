// The program's icon for desktops and menus: the cracked egg with a sparkle. It is drawn on one
// large master and scaled down, so that every size shows the same picture with the same weights.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "tools/asset_gen/Kinds.h"

namespace assetgen {

namespace {

constexpr int kMasterSize = 256;

Picture iconKind(const Params& p, const Context& ctx) {
  const int size = p.integer("size", 64);
  if (size < 16 || size > 1024) throw RecipeError("field 'size' must be 16..1024");
  const std::string habitat = p.str("habitat", "Golden");
  const int step = p.integer("crack", 3);
  if (step < 0 || step > 5) throw RecipeError("field 'crack' must be 0..5 (0: no crack)");

  const int m = std::max(kMasterSize, size);
  const float mf = float(m);
  // The egg's own proportions (260 x 330), as tall as most of the square.
  const int eh = int(mf * 0.84f), ew = eh * 260 / 330;
  const nlohmann::json eggSpec = {{"habitat", habitat}, {"size", {ew, eh}}};
  Canvas egg = eggCanvas(Params(eggSpec), ew, eh, true);
  if (step > 0) {
    const bool golden = habitat == "Golden";
    nlohmann::json crackSpec = {{"step", step}, {"size", {ew, eh}}, {"seed", 7}};
    if (golden) crackSpec.update({{"color", "#6a3a00"}, {"glint", "#fff6c0"}});
    const Kind* crack = findKind("crack");
    if (!crack) throw RecipeError("the crack kind is missing");
    egg.draw(crack->sprite(Params(crackSpec), ctx).canvas, float(ew) / 2, float(eh) / 2);
  }

  Canvas out(m, m);
  // A soft shadow down and to the right grounds the egg on any panel colour.
  Canvas shadow = egg.tinted(parseColor("#2a1600")).blurred(mf * 0.025f);
  out.draw(shadow, mf * 0.52f, mf * 0.535f, 1, 0.45f);
  out.draw(egg, mf * 0.48f, mf * 0.5f);
  if (p.flag("sparkle", true)) {
    const nlohmann::json big = {{"type", "sparkle"},
                                {"at", {mf * 0.8f, mf * 0.2f}},
                                {"r", mf * 0.14f},
                                {"color", "#fff27a"},
                                {"stroke", {{"width", mf * 0.012f}, {"color", "#e09a10"}}}};
    const nlohmann::json small = {
        {"type", "sparkle"}, {"at", {mf * 0.86f, mf * 0.42f}}, {"r", mf * 0.06f}, {"color", "#ffd84a"}};
    drawLayers(out, {Params(big), Params(small)}, ctx.seed);
  }
  return {size == m ? out : out.resized(size, size), false};
}

}  // namespace

void registerIconKinds(std::vector<Kind>& out) {
  out.push_back({"icon", Output::Sprite, 1, iconKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
