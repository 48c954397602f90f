// Item kinds: "coin" (the coin and the gem) and "tool" (the breaking tools).
#include <cmath>

#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/SpriteParts.h"

namespace assetgen {

namespace {

// ---- coin, gem, tools ---------------------------------------------------------------------

Picture coinKind(const Params& p, const Context&) {
  Canvas out = sizedCanvas(p, 96, 96);
  // R leaves 3 pixels free on the shorter side: 45 on the default canvas. Everything below is a
  // fraction of R, so both pictures scale with the canvas.
  float W = float(out.width()), H = float(out.height()), R = std::min(W, H) / 2 - 3;
  Vec2 c{W / 2, H / 2};
  Box all{0, 0, W, H};
  std::string type = p.str("type", "coin");
  if (type == "coin") {
    // The coin is stacked from back to front. Each disc is smaller than the last, so the dark one
    // remains as a rim 8 percent of R wide and the second as a ring around the inner field.
    out.fillColor(
        all, [&](float x, float y) { return sdCircle(x, y, c, R); }, parseColor("#8a5200"));
    out.fill(
        all, [&](float x, float y) { return sdCircle(x, y, c, R * 0.92f); },
        [&](float x, float y) {
          // The blend is 0 at the top, 0.25 at the left, 0.75 at the right and 1 at the bottom, so
          // the light seems to come from above and slightly left.
          return mix(parseColor("#ffe680"), parseColor("#e39a0c"),
                     clamp01((y - c.y + R) / (2 * R) + (x - c.x) / (4 * R)));
        });
    out.fill(
        all, [&](float x, float y) { return sdCircle(x, y, c, R * 0.7f); },
        [&](float, float y) {
          // The inner field runs the other way, darker at the top, which makes it look sunken.
          return mix(parseColor("#f0a416"), parseColor("#ffd54a"), clamp01((y - c.y + R) / (2 * R)));
        });
    // This darker, larger star goes first. The pale one is shifted up and to the left of it, so
    // the dark edge shows at the lower right like a raised star's shadow.
    auto star = starPoints({c.x, c.y + R * 0.03f}, R * 0.46f, R * 0.2f, 5, 0);
    out.fillColor(
        boundsOf(star), [&](float x, float y) { return sdPolygon(x, y, star) - R * 0.04f; },
        parseColor("#b86e00"));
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
    // The points run from the top left through the right side and the bottom tip to the left. The
    // facets below pick corners by index, so this order must be kept.
    std::vector<Vec2> outline = {{c.x - R * 0.55f, c.y - R * 0.62f},
                                 {c.x + R * 0.55f, c.y - R * 0.62f},
                                 {c.x + R * 0.95f, c.y - R * 0.15f},
                                 {c.x, c.y + R * 0.9f},
                                 {c.x - R * 0.95f, c.y - R * 0.15f}};
    // Growing the shape by 7 percent of R, about 3 pixels at the default size, leaves a dark rim
    // around the facets. The box is padded because the shape now reaches beyond its points.
    out.fillColor(
        boundsOf(outline, 8), [&](float x, float y) { return sdPolygon(x, y, outline) - R * 0.07f; },
        darken(base, 0.6f));
    struct Facet {
      std::vector<Vec2> pts;
      // Above zero lightens the base colour, below zero darkens it, and zero leaves it unchanged.
      float shade;
    };
    Vec2 tl = outline[0], tr = outline[1], r = outline[2], b = outline[3], l = outline[4];
    // These two inner points are level with the left and right corners. The six facets share them
    // and the outline's corners, so together they fill the outline without gaps.
    Vec2 ml{c.x - R * 0.3f, c.y - R * 0.15f}, mr{c.x + R * 0.3f, c.y - R * 0.15f};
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

// The hand's outline at `grow` pixels beyond its edge: the finger, palm, thumb and wrist.
void handShape(Canvas& c, Box all, float cx, float grow, const Color& col) {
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
}

// Curled fingers, the knuckle line, the nail and the shine on the finger.
void handDetails(Canvas& body, Box all, float cx, const Color& skin, const Color& line) {
  // The fingers are 26 pixels apart, twice the outer radius of 13, so their outlines just meet.
  // The lighter stroke of radius 9.5 leaves a border of 3.5 pixels.
  for (int k = 0; k < 3; ++k) {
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
}

// The inner box is 5 pixels smaller on each side, which leaves a dark border. The cuff is centred
// on y = 500 and covers the end of the wrist, so it has to be drawn after the hand.
void sleeveCuff(Canvas& body, Box all, float cx, const Color& cuff) {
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
}

// The pointing hand, finger up, in its sleeve.
Picture handPicture(const Params& p, const Color& skin, const Color& line) {
  Canvas out = sizedCanvas(p, 150, 540);
  float W = float(out.width());
  Box all{0, 0, W, float(out.height())};
  float cx = W / 2;
  Canvas body(out.width(), out.height());
  // The whole hand is drawn 5 pixels larger in the line colour, then at its true size in skin.
  // Doing this part by part would leave outlines across the joints between finger, palm and thumb.
  handShape(body, all, cx, 5, line);
  handShape(body, all, cx, 0, skin);
  handDetails(body, all, cx, skin, line);
  sleeveCuff(body, all, cx, p.color("sleeve", parseColor("#3f7fe0")));
  out.draw(body, W / 2, float(out.height()) / 2);
  return {out, false};
}

// The wooden handle with its grip, from the head to the lower right corner.
void hammerHandle(Canvas& out, Box all, Vec2 head, float W, float H, const Color& line) {
  // The handle starts at the head but ends relative to the canvas, so a wider canvas gives a
  // longer handle. At 290 x 210 it runs from (122, 80) to (274, 133).
  Color wood = parseColor("#f0b25a");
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
        // The grip ends where the handle does. Its radius of 13 hides the wood of radius 11 there
        // and leaves 2 pixels of the outline showing.
        return sdSegment(x, y, {W - 60, H / 2 + 19}, {W - 16, H / 2 + 28}, 13);
      },
      parseColor("#5a3a9a"));
}

// The rubber head: rim, shaded face, two bands and a shine.
void hammerHead(Canvas& out, Box all, Vec2 head, const Color& rubber) {
  out.fillColor(
      all, [&](float x, float y) { return sdRoundRect(x, y, head, 56, 72, 26); }, darken(rubber, 0.6f));
  out.fill(
      all, [&](float x, float y) { return sdRoundRect(x, y, head, 51, 67, 23); },
      [&](float x, float) {
        // The face reaches 51 pixels to either side of the centre, so this runs from 0 at its left
        // edge to 1 at its right.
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
}

// The rubber hammer, head left of centre; the handle is drawn first, the head over it.
Picture rubberHammerPicture(const Params& p, const Color& line) {
  Canvas out = sizedCanvas(p, 290, 210);
  float W = float(out.width()), H = float(out.height());
  Box all{0, 0, W, H};
  Vec2 head{W / 2 - 63, H / 2 - 29};
  // The handle begins 40 pixels right of the head's centre, inside the head's half-width of 56, so
  // drawing the head afterwards hides the joint.
  hammerHandle(out, all, head, W, H, line);
  hammerHead(out, all, head, p.color("color", parseColor("#ff4d5e")));
  return {out, false};
}

// The recipe must name a tool; an unknown name throws. The "skin" field affects the hand alone,
// while the line colour is fixed and shared by both tools.
Picture toolKind(const Params& p, const Context&) {
  std::string tool = p.required("tool");
  Color skin = p.color("skin", parseColor("#ffd2a8")), line = parseColor("#6b3b1e");
  if (tool == "hand") return handPicture(p, skin, line);
  if (tool == "rubberHammer") return rubberHammerPicture(p, line);
  throw RecipeError("tool must be hand or rubberHammer");
}

}  // namespace

void registerItemKinds(std::vector<Kind>& out) {
  out.push_back({"coin", Output::Sprite, 1, coinKind, nullptr, nullptr, "png"});
  out.push_back({"tool", Output::Sprite, 1, toolKind, nullptr, nullptr, "png"});
}

}  // namespace assetgen
