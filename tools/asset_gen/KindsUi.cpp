// Interface kinds: "digit", "text", "button" and "panel".
#include <cmath>
#include <sstream>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

namespace {

// ---- digit and text -----------------------------------------------------------------------

Picture digitKind(const Params& p, const Context&) {
  // A set is lined up by giving every digit the same height, outline and box fields, because
  // nothing here looks at the other digits.
  std::string ch = p.required("char");
  int height = p.integer("height", 64);
  // Nine percent of the height, but at least 2 pixels: height 64 gives 5.76.
  float outline = p.num("outline", std::max(2.0f, float(height) * 0.09f));
  // Every digit of a set shares one box so that numbers line up; the glyph is centred in it.
  int bw = p.integer("width", int(float(height) * 0.78f + 2 * outline));
  // For height 64 the default box is int(49.92 + 11.52) = 61 wide and int(64 + 11.52) = 75 high,
  // which leaves room for the outline on both sides.
  int bh = p.integer("boxHeight", int(float(height) + 2 * outline));
  Canvas out(bw, bh);
  Color fill = p.color("color", {1, 1, 1, 1}), fill2 = p.color("color2", fill);
  // DejaVu's digits are about 0.73 of the point size tall.
  int pt = int(std::lround(float(height) / 0.73f));
  Canvas t = textImage(ch, p.str("font", "text"), pt, fill, fill2, outline,
                       p.color("outlineColor", {0.2f, 0.1f, 0.05f, 1}));
  Box b = t.opaqueBounds(0.1f);
  // draw() places the centre of t, while the glyph may lie off that centre. cx and cy are the
  // shift that brings the inked area to the middle: ink from 10 to 30 on a canvas 50 wide gives 25
  // - 20 = 5, so t moves 5 pixels right.
  float cx = float(t.width()) / 2 - (b.x0 + b.x1) / 2, cy = float(t.height()) / 2 - (b.y0 + b.y1) / 2;
  // Only shrinks, with the tighter side deciding. The + 1 keeps the divisor above zero when both
  // edges of the bounds coincide.
  float s = std::min(1.0f, std::min(float(bw) / (b.x1 - b.x0 + 1), float(bh) / (b.y1 - b.y0 + 1)));
  out.draw(t, float(bw) / 2 + cx * s, float(bh) / 2 + cy * s, s);
  return {out, false};
}

// Breaks each line of `text` between words so that no line is wider than `width` pixels at
// `size` (a single word wider than that keeps a line of its own).
std::string wrapText(const std::string& text, const std::string& font, int size, float outline, float width) {
  // renderText measures the bare glyphs, so the outline's share is added here for both sides: an
  // outline of 2 reserves 2 * (2 + 3) = 10 pixels.
  const float extra = 2 * (std::ceil(outline) + 3);
  // Measures by rendering the whole candidate line, once for each word that might join it.
  auto fits = [&](const std::string& line) {
    return float(renderText(line, font, size).width()) + extra <= width;
  };
  std::string out;
  std::stringstream lines(text);
  std::string line;
  bool firstLine = true;
  // Empty lines inside the text survive as empty lines, but a newline at the very end adds none.
  while (std::getline(lines, line, '\n')) {
    if (!firstLine) out += '\n';
    firstLine = false;
    std::stringstream words(line);
    std::string word, current;
    // Extraction by >> skips runs of white space, so words come out joined by single spaces.
    while (words >> word) {
      std::string longer = current.empty() ? word : current + " " + word;
      // The first word is taken without measuring. Otherwise a word wider than the box would push
      // out an empty line before it.
      if (current.empty() || fits(longer)) {
        current = longer;
      } else {
        out += current + '\n';
        current = word;
      }
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // pending here.
    out += current;
  }
  return out;
}

// With a "size" field the picture has fixed dimensions and the text is fitted into it; without one
// the picture is cropped to the text. Both ways draw through textImage, so font, colours and
// outline act alike.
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
    // Drops by 5 percent, rounded down, and stops at 1: 60 goes to 57, 54, 51.
    auto smaller = [](int size) { return std::max(1, std::min(size - 1, int(float(size) * 0.95f))); };
    Canvas t(1, 1);
    bool done = false;
    // Height 50 is tried at 50, 47 and 44, since the next step, 41, is below 42.5. When one fits,
    // t keeps it and the wrapping loop is skipped.
    for (int size = height; !done && float(size) >= 0.85f * float(height); size = smaller(size))
      done = fits(t = render(text, size));
    // Starts again from the full height, because wrapped lines may fit at a size where the text's
    // own lines did not. Wrapping is redone for each size, as the widths change with it.
    for (int size = height; !done; size = smaller(size)) {
      t = render(wrapText(text, font, size, outline, w), size);
      // The floor ends the search even if nothing fits: for height 50 the last attempt is the
      // first size at or below 25, which is 24.
      done = fits(t) || size <= std::max(8, height / 2);
    }
    // Stays 1 for text that fitted, so only text still too large at the last size is scaled.
    float s = std::min({1.0f, w / float(t.width()), h / float(t.height())});
    out.draw(t, float(out.width()) / 2, float(out.height()) / 2, s);
    return {out, false};
  }
  Canvas t = textImage(text, font, height, fill, p.color("color2", fill), outline, outlineColor);
  Box b = t.opaqueBounds(0.01f);
  // The inked area plus the padding on each side, whatever empty margin textImage left around it.
  Canvas out(int(b.x1 - b.x0 + 2 * pad), int(b.y1 - b.y0 + 2 * pad));
  // draw() wants the centre, so half of t minus b.x0 brings the ink's left edge to the padding: t
  // 100 wide with ink from 20 and padding 4 is centred at 34, its own edge falls at -16 and the
  // ink starts at 4.
  out.draw(t, float(t.width()) / 2 - b.x0 + pad, float(t.height()) / 2 - b.y0 + pad);
  return {out, false};
}

// ---- button and panel --------------------------------------------------------------------

// Simple vector icons drawn in a box of size s centred at c.
void drawSymbol(Canvas& out, const std::string& name, Vec2 c, float s, const Color& col) {
  // Points are fractions of s with y pointing down: at s = 100 the point (0.42, 0) lies 42 pixels
  // right of c. The list is taken by value because it is scaled in place. Subtracting 3 percent of
  // s from the distance pushes the edge outwards and rounds the corners.
  auto poly = [&](std::vector<Vec2> pts) {
    for (auto& q : pts) q = c + q * s;
    out.fillColor(
        boundsOf(pts), [&](float x, float y) { return sdPolygon(x, y, pts) - s * 0.03f; }, col);
  };
  // w is the full width as a fraction of s, halved because sdSegment takes a radius. The box
  // reaches a whole s beyond the ends, well past the largest radius used below, 0.1 s.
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
    // The arrowLeft outline with x negated; a change to one has to be made in both.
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
    // Both strokes share the point (-0.08, 0.26), where they join into the corner.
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
    // The star is built in units of s around the origin, because poly does the scaling and moving.
    auto pts = starPoints({0, 0.03f}, 0.45f, 0.2f, 5, 0);
    poly(pts);
  } else if (!name.empty() && name != "none") {
    // An empty name and "none" draw nothing; any other name fails here, so a misspelt one stops
    // the recipe instead of leaving a blank button.
    throw RecipeError("unknown symbol \"" + name + "\"");
  }
}

// Paints from back to front: lip, border, shaded side, face, gloss, then icon and text. Each layer
// covers part of the one before, so the order of the calls is what makes the visible edges.
Picture buttonKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 240, 120);
  float W = float(out.width()), H = float(out.height());
  std::string shape = p.str("shape", "pill");
  Color base = p.color("color", parseColor("#4cc45a"));
  Color top = p.color("color2", lighten(base, 0.35f));
  Color rim = p.color("border", darken(base, 0.45f));
  float bw = p.num("borderWidth", std::min(W, H) * 0.06f);
  float depth = p.num("depth", std::min(W, H) * 0.07f);  // the darker lip under the face
  // The face sits half a depth above the middle, so that face and lip together are centred. At 240
  // by 120 the border is 7.2, depth 8.4, c.y 55.8 and hh 46.6: the border starts at y = 2 and the
  // lip ends at 118, 2 pixels from either edge.
  Vec2 c{W / 2, H / 2 - depth / 2};
  float hw = W / 2 - bw - 2, hh = H / 2 - bw - depth / 2 - 2;
  float radius = shape == "pill"     ? hh
                 : shape == "circle" ? std::min(hw, hh)
                                     : p.num("radius", std::min(hw, hh) * 0.35f);
  // Equal half sides with a radius of the same length make the rounded rectangle a circle. Icon
  // and text below are sized from the reduced values.
  if (shape == "circle") hw = hh = std::min(hw, hh);
  // The returned function copies what it uses, because `at` and `ex` are gone once face returns.
  // The radius grows along with the sides, which keeps the border equally wide around the corners.
  auto face = [&](Vec2 at, float ex) {
    return [=](float x, float y) { return sdRoundRect(x, y, at, hw + ex, hh + ex, radius + ex); };
  };
  Box all{0, 0, W, H};
  out.fillColor(all, face({c.x, c.y + depth}, bw), rim);  // lip shadow
  out.fillColor(all, face(c, bw), rim);                   // border
  // Most of this is covered by the face painted next; what stays visible is a darker strip along
  // the bottom.
  out.fillColor(all, face({c.x, c.y + depth * 0.6f}, 0), darken(base, 0.18f));
  out.fill(all, face(c, 0),
           [&](float, float y) { return mix(top, base, clamp01((y - (c.y - hh)) / (2 * hh))); });
  // Gloss on the upper half.
  out.fill(
      all,
      [&](float x, float y) {
        // Reaches from 0.85 hh to 0.05 hh above the centre, so it stays within the upper half.
        return sdRoundRect(x, y, {c.x, c.y - hh * 0.45f}, hw * 0.86f, hh * 0.4f, radius * 0.7f);
      },
      [&](float, float y) {
        // The white fades from 0.35 at the face's top edge to nothing at its middle.
        return Color{1, 1, 1, 0.35f * (1 - clamp01((y - (c.y - hh)) / hh))};
      });
  std::string text = p.str("text", "");
  std::string emoji = p.str("emoji", "");
  std::string symbol = p.str("symbol", "");
  float iconSize = p.num("iconSize", std::min(hw, hh) * 1.5f);
  float iconX = c.x;
  // An icon with text beside it moves to the left end; alone it stays centred. In the default 240
  // by 120 pill iconSize is 69.9 and iconX becomes about 64 instead of 120.
  if (!text.empty() && (!emoji.empty() || !symbol.empty())) iconX = c.x - hw + iconSize * 0.55f + hh * 0.35f;
  if (!symbol.empty()) {
    Color ic = p.color("iconColor", {1, 1, 1, 1});
    // The symbol gets a layer of its own, so that outlined() follows the symbol's edge and not the
    // button's. The layer is as large as the button, so drawing it centre on centre keeps the
    // icon's place.
    Canvas icon(out.width(), out.height());
    drawSymbol(icon, symbol, {iconX, c.y}, iconSize, ic);
    Canvas shadowed =
        icon.outlined(std::max(2.0f, iconSize * 0.06f), p.color("iconOutline", darken(base, 0.55f)));
    out.draw(shadowed, W / 2, H / 2);
  }
  if (!emoji.empty()) {
    Canvas e = renderEmoji(emoji);
    Box b = e.opaqueBounds();
    // The longer inked side becomes iconSize. A recipe with both a symbol and an emoji gets both
    // at the same place, the emoji on top.
    float s = iconSize / std::max(b.x1 - b.x0, b.y1 - b.y0);
    out.draw(e, iconX + (float(e.width()) / 2 - (b.x0 + b.x1) / 2) * s,
             c.y + (float(e.height()) / 2 - (b.y0 + b.y1) / 2) * s, s);
  }
  if (!text.empty()) {
    int th = p.integer("textHeight", int(hh * 1.05f));
    Canvas t = textImage(text, "text", th, p.color("textColor", {1, 1, 1, 1}),
                         p.color("textColor2", p.color("textColor", {1, 1, 1, 1})),
                         std::max(2.0f, float(th) * 0.1f), p.color("textOutline", darken(base, 0.55f)));
    // The text has the space between the icon, or the left inset, and the right inset. In the
    // default pill with an icon that is about 106 to 217, and wider text is scaled down to it.
    float left = (!emoji.empty() || !symbol.empty()) ? iconX + iconSize * 0.6f : c.x - hw + hh * 0.3f;
    float right = c.x + hw - hh * 0.3f;
    float s = std::min(1.0f, (right - left) / float(t.width()));
    Box tb = t.opaqueBounds(0.05f);
    // Centred by its inked rows, since the canvas may hold uneven empty rows above and below.
    float ty = c.y + (float(t.height()) / 2 - (tb.y0 + tb.y1) / 2) * s;
    out.draw(t, (left + right) / 2, ty, s);
  }
  return {out, false};
}

// What a panel's parts share: its canvas, size, colours and border.
struct PanelLook {
  // panelKind fills this struct by position, so the order of the fields must match its list.
  float W, H;
  Color base, base2, border;
  // r is the corner radius of the body; shapes that include the border use r + bw, so the border
  // keeps its width around corners.
  float bw, r;
  Box all;
};

// A name plate: a banner with folded tails and its text.
Picture ribbonPlate(const Params& p, Canvas& out, const PanelLook& k) {
  const float W = k.W, H = k.H, bw = k.bw;
  const Box all = k.all;
  float tail = H * 0.5f, hh = H * 0.34f;
  Color tailCol = darken(k.border, 0.1f);
  // The tails come first, so that the plate covers their inner ends. With H = 100 they reach in to
  // 65 pixels while the plate starts at 40, before its border.
  for (int side : {-1, 1}) {
    // x0 is the outer end and x1 the inner one. The fifth point lies inwards from x0 on either
    // side and cuts the notch: with H = 100 the left one is at 2 + 17.5 = 19.5.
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
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw + bw, hh + bw, 8); }, k.border);
  out.fill(
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw, hh, 6); },
      [&](float, float y) {
        return mix(lighten(k.base, 0.2f), k.base2, clamp01((y - (c.y - hh)) / (2 * hh)));
      });
  std::string text = p.str("text", "");
  if (!text.empty()) {
    int th = p.integer("textHeight", int(hh * 1.1f));
    Canvas t =
        textImage(text, "text", th, p.color("textColor", {1, 1, 1, 1}), p.color("textColor", {1, 1, 1, 1}),
                  std::max(2.0f, float(th) * 0.1f), p.color("textOutline", darken(k.base, 0.6f)));
    // Leaves 10 pixels free at each end: hw = 200 gives 380, so text 475 wide is drawn at 0.8.
    float s = std::min(1.0f, (2 * hw - 20) / float(t.width()));
    out.draw(t, c.x, c.y, s);
  }
  return {out, false};
}

// The card centred at c, hw by hh from its centre: soft shadow, border, body with a vertical
// gradient, the optional inset area and the inner highlight line.
void cardBody(const Params& p, Canvas& out, const PanelLook& k, Vec2 c, float hw, float hh, float topPad) {
  const float W = k.W, H = k.H, bw = k.bw, r = k.r;
  const Box all = k.all;
  // Drawn on a separate canvas so that the blur softens the shadow alone.
  Canvas shadow(out.width(), out.height());
  shadow.fillColor(all,
                   [&](float x, float y) {
                     return sdRoundRect(x, y, {c.x, c.y + 6}, hw + bw, hh + bw, r + bw);
                   },
                   {0, 0, 0, 0.35f});
  out.draw(shadow.blurred(6), W / 2, H / 2);
  out.fillColor(
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw + bw, hh + bw, r + bw); }, k.border);
  out.fill(
      all, [&](float x, float y) { return sdRoundRect(x, y, c, hw, hh, r); },
      [&](float, float y) { return mix(k.base, k.base2, clamp01((y - (c.y - hh)) / (2 * hh))); });
  if (p.has("inner")) {
    Color in = p.color("inner", darken(k.base, 0.1f));
    float m = p.num("innerMargin", std::min(hw, hh) * 0.1f);
    out.fillColor(
        all,
        [&](float x, float y) {
          // Moving the centre down and shortening the half height by the same amount keeps the
          // bottom edge and lowers only the top: a topPad of 40 shifts the centre by 12 and the
          // top by 24, away from the title.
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
}

// The title on a banner across the card's top edge.
void titleBanner(const Params& p, Canvas& out, const PanelLook& k, Vec2 c, float hw, float hh, float titleH) {
  const float W = k.W, bw = k.bw;
  const Box all = k.all;
  Color tb = p.color("titleColor", parseColor("#ff8a3d"));
  // Both are half sizes. A 600 by 500 panel has titleH 65, so bh is 40.3, and bwid is the smaller
  // of 257.1 and 252.
  float bh = titleH * 0.62f, bwid = std::min(hw * 0.92f, W * 0.42f);
  // The banner's middle lies on the card's top edge. In the default panel that is y = 56.25, and
  // banner plus border reach 52.8 above it, which still fits the canvas thanks to topPad.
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

Picture panelKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 600, 500);
  float W = float(out.width()), H = float(out.height());
  Color base = p.color("color", parseColor("#fff4dc"));
  PanelLook k{W,
              H,
              base,
              p.color("color2", darken(base, 0.08f)),
              p.color("border", parseColor("#8a5a2b")),
              p.num("borderWidth", std::min(W, H) * 0.025f),
              p.num("radius", std::min(W, H) * 0.1f),
              {0, 0, W, H}};
  // A ribbon returns here, so "title", "inner" and "layers" have no effect on it.
  if (p.str("style", "card") == "ribbon") return ribbonPlate(p, out, k);
  // A titleHeight of 0 drops the banner and its space even if a title is given.
  float titleH = p.has("title") ? p.num("titleHeight", H * 0.13f) : 0;
  float topPad = titleH > 0 ? titleH * 0.55f : 0;
  // Half of topPad goes into the centre and half out of the height, so the card's bottom stays put
  // and its top comes down by the full topPad.
  Vec2 c{W / 2, H / 2 + topPad / 2};
  float hw = W / 2 - k.bw - 8, hh = H / 2 - k.bw - 8 - topPad / 2;
  cardBody(p, out, k, c, hw, hh, topPad);
  if (titleH > 0) titleBanner(p, out, k, c, hw, hh, titleH);
  // Layers come last and so lie over the card and the banner.
  if (p.has("layers")) drawLayers(out, p.list("layers"), 3);
  return {out, false};
}

}  // namespace

// The drawing functions have internal linkage, so other files reach them only through these
// entries.
void registerUiKinds(std::vector<Kind>& out) {
  out.push_back({"digit", Output::Sprite, 1, digitKind, nullptr, nullptr, "png"});
  out.push_back({"text", Output::Sprite, 2, textKind, nullptr, nullptr, "png"});
  out.push_back({"button", Output::Sprite, 1, buttonKind, nullptr, nullptr, "png"});
  out.push_back({"panel", Output::Sprite, 1, panelKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
