// Animal stickers: the "emoji" kind (a glyph of the colour emoji font) and the "clipart" kind (an
// SVG of the public-domain clip art library). Both are cropped to their drawing, recoloured,
// fitted into the picture, given their extra layers and outlined like a sticker.
#include <cmath>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/Raster.h"

namespace assetgen {

namespace {

float radians(float deg) { return deg * 3.14159265358979f / 180.0f; }

Canvas cropToDrawing(const Canvas& source, const std::string& what) {
  Box b = source.opaqueBounds();
  if (b.x1 <= b.x0) throw RecipeError(what + " renders empty");
  Canvas crop(int(b.x1 - b.x0), int(b.y1 - b.y0));
  crop.draw(source, float(source.width()) / 2 - b.x0, float(source.height()) / 2 - b.y0);
  return crop;
}

// "hue", "saturation", "brightness", then "recolor" (a multiply: black panther, golden shark).
void recolour(Canvas& c, const Params& p) {
  if (p.has("hue") || p.has("saturation") || p.has("brightness"))
    c.adjustHsv(p.num("hue", 0), p.num("saturation", 1), p.num("brightness", 1));
  if (!p.has("recolor")) return;
  Color m = p.color("recolor", {1, 1, 1, 1});
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      float* px = c.at(x, y);
      px[0] *= m.r, px[1] *= m.g, px[2] *= m.b;
    }
}

// Scales the drawing so that its larger side takes `fill` of the picture, at `offset` and `rotate`.
Canvas fitted(const Canvas& crop, const Params& p, int w, int h) {
  float fill = p.num("fill", 0.86f);
  float scale = fill * float(std::min(w, h)) / float(std::max(crop.width(), crop.height()));
  int sw = std::max(1, int(std::lround(float(crop.width()) * scale)));
  int sh = std::max(1, int(std::lround(float(crop.height()) * scale)));
  Canvas big = crop.resized(sw, sh);
  Vec2 off = p.vec("offset", {0, 0});
  Canvas layer(w, h);
  layer.draw(big, float(w) / 2 + off.x * float(w), float(h) / 2 + off.y * float(h), 1, 1,
             radians(p.num("rotate", 0)));
  return layer;
}

// A white outline with a thin dark rim outside it keeps the sticker readable on pale skies and snow.
Canvas withStickerOutline(const Canvas& layer, const Params& p) {
  float w = p.num("stickerWidth", float(layer.width()) * 0.022f);
  Canvas ringed = layer.outlined(w, p.color("stickerColor", {1, 1, 1, 1}));
  return ringed.outlined(std::max(1.5f, w * 0.3f), p.color("rimColor", {0.16f, 0.12f, 0.2f, 0.55f}));
}

Picture sticker(const Params& p, const Canvas& source, const std::string& what) {
  Canvas out = sizedCanvas(p, 300, 300);
  Canvas crop = cropToDrawing(source, what);
  recolour(crop, p);
  Canvas layer = fitted(crop, p, out.width(), out.height());
  if (p.flag("mirror", false)) layer = mirrored(layer);
  if (p.has("extra")) drawLayers(layer, p.list("extra"), 7);
  if (p.flag("sticker", true)) layer = withStickerOutline(layer, p);
  out.draw(layer, float(out.width()) / 2, float(out.height()) / 2);
  return {out, false};
}

}  // namespace

Picture emojiKind(const Params& p, const Context&) {
  std::string glyph = p.required("glyph");
  return sticker(p, renderEmoji(glyph), "the emoji \"" + glyph + "\"");
}

std::filesystem::path clipartSource(const Params& p) { return clipartRoot() / p.str("svg", ""); }

Picture clipartKind(const Params& p, const Context& ctx) {
  std::string svg = p.required("svg");
  int raster = p.integer("raster", 900);
  if (raster < 64 || raster > 4096) throw RecipeError("field 'raster' must be 64..4096 pixels");
  Canvas drawing = rasteriseSvg(clipartFile(svg), raster, ctx.tmpDir);
  return sticker(p, drawing, "the clip art \"" + svg + "\"");
}

}  // namespace assetgen
