/*
 * Paints one frame of the video from the elapsed time alone: nothing is kept between calls, so a
 * changed area or a jump in time simply gives another picture. Layers go down back to front, from
 * the sky to the countdown bar, close button and progress strip, and later ones cover earlier
 * ones. Sizes mostly follow the area's width and vertical places its height. The close button's
 * place, the countdown and the progress come from VideoLayout.h, whose button rectangle also
 * decides which presses close the video.
 */
#include "platform/sdl/VideoView.h"

#include <cmath>

#include "platform/sdl/VideoLayout.h"

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Hue, saturation and value are 0..1, and the hue wraps, so callers may let it grow with time. For
// (0.55, 0.75, 1): h * 6 = 3.3 picks case 3, c = 0.75, x = 0.525, m = 0.25, giving red 0.25, green
// 0.775, blue 1.
SDL_Color hsv(float h, float s, float v, Uint8 a = 255) {
  h = h - std::floor(h);
  float c = v * s, x = c * (1 - std::fabs(std::fmod(h * 6, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  // A tiny negative hue can round up to exactly 1 above; the % 6 brings it back to red.
  switch (static_cast<int>(h * 6) % 6) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {channelByte(r + m), channelByte(g + m), channelByte(b + m), a};
}

engine::Color toColor(SDL_Color c) { return engine::Color::rgba8(c.r, c.g, c.b, c.a); }
}  // namespace

void VideoView::words(Painter& painter, TextCache& text, const std::string& fontFile, const std::string& s,
                      float letterPx, float cx, float cy, SDL_Color fill, SDL_Color outline) {
  if (fontFile.empty()) return;
  const TextCache::Label* lab =
      text.label(fontFile, letterPx, s, toColor(fill), toColor(outline), TextAlign::Center);
  if (!lab) return;
  // The capitals' middle lands on cy, not the texture's, so descenders and outline do not shift
  // the line.
  float x = cx - 0.5f * static_cast<float>(lab->w), y = cy - lab->capCentre;
  Quad q;
  q[0] = {{x, y}, 0, 0};
  q[1] = {{x + static_cast<float>(lab->w), y}, 1, 0};
  q[2] = {{x + static_cast<float>(lab->w), y + static_cast<float>(lab->h)}, 1, 1};
  q[3] = {{x, y + static_cast<float>(lab->h)}, 0, 1};
  // The label leaves the fill's alpha to its caller, so it is applied here.
  painter.quad(lab->texture, q, SDL_Color{255, 255, 255, fill.a});
}

void VideoView::draw(Painter& painter, TextCache& text, const std::string& fontFile, const Viewport& area,
                     const AdsViewState& state) {
  if (!state.showing || area.empty()) return;
  const float t = static_cast<float>(state.elapsed);
  const float W = static_cast<float>(area.w), H = static_cast<float>(area.h);
  const float X = static_cast<float>(area.x), Y = static_cast<float>(area.y);
  const float u = W / 100.0f;  // layout unit: a hundredth of the width

  // Sky that drifts through the hues.
  painter.rect({X, Y, W, H}, hsv(0.55f + 0.05f * t, 0.75f, 1.0f), hsv(0.85f + 0.05f * t, 0.7f, 0.95f));

  // Slowly turning rays behind the logo.
  const float cx = X + 0.5f * W, cy = Y + 0.40f * H;
  // Twelve rays 30 degrees apart, each 15 wide, so gaps and rays are equal.
  for (int i = 0; i < 12; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / 12 + 0.35f * t, a1 = a0 + kPi / 12;
    float r = 1.2f * H;
    Quad ray;
    ray[0] = {{cx, cy}, 0, 0};
    ray[1] = {{cx + r * std::cos(a0), cy + r * std::sin(a0)}, 0, 0};
    ray[2] = {{cx + r * std::cos(a1), cy + r * std::sin(a1)}, 0, 0};
    // Repeating the centre folds the quad into a triangle.
    ray[3] = ray[0];
    painter.quad(nullptr, ray, SDL_Color{255, 255, 255, 40});
  }

  // Bubbles rising on their own paths.
  for (int i = 0; i < 14; ++i) {
    float fi = static_cast<float>(i);
    float period = 3.0f + std::fmod(fi * 0.77f, 2.5f);
    float phase = std::fmod(t / period + fi * 0.13f, 1.0f);
    float r = (3.0f + std::fmod(fi * 2.3f, 6.0f)) * u;
    float bx = X + std::fmod(fi * 0.379f + 0.05f, 1.0f) * W + 4 * u * std::sin(t * 1.7f + fi);
    // Phase 0 puts the bubble just below the area and phase 1 just above it, so the jump back is
    // out of sight: with H = 800 and r = 12, from Y + 812 to Y - 12.
    float by = Y + H + r - phase * (H + 2 * r);
    SDL_Color col = hsv(fi * 0.17f + 0.1f * t, 0.65f, 1.0f, 200);
    painter.circle(bx, by, r, col);
    painter.circle(bx - 0.35f * r, by - 0.35f * r, 0.28f * r, SDL_Color{255, 255, 255, 170}, 16);
  }

  // The logo: a bouncing, turning star.
  float bounce = 1.0f + 0.08f * std::sin(t * 5.0f);
  float outer = 24 * u * bounce;
  // A darker star, lower and larger, goes first as a shadow; both need the same turn to stay
  // aligned.
  painter.star(cx, cy + 3 * u, outer * 1.08f, outer * 0.5f, 5, 8 * std::sin(t * 2),
               SDL_Color{200, 80, 0, 255}, SDL_Color{200, 80, 0, 255});
  painter.star(cx, cy, outer, outer * 0.48f, 5, 8 * std::sin(t * 2), SDL_Color{255, 250, 190, 255},
               SDL_Color{255, 190, 30, 255});

  SDL_Color white{255, 255, 255, 255}, deep{90, 20, 110, 255};
  words(painter, text, fontFile, "FIZZY FRUIT POP", 6.4f * u, cx, Y + 0.66f * H, white, deep);
  words(painter, text, fontFile, "Match, pop and play free!", 4.2f * u, cx, Y + 0.73f * H, white, deep);
  float pulse = 0.5f + 0.5f * std::sin(t * 6.0f);
  RectF cta{cx - 26 * u, Y + 0.80f * H - 6 * u, 52 * u, 12 * u};
  painter.rect(cta, SDL_Color{60, 200, 90, 255}, SDL_Color{20, 140, 60, 255});
  // The pulse is 0..1, so alpha stays within 200..255 and fits the byte. The negative inflation
  // shrinks the face, leaving the darker rectangle as a border.
  painter.rect(cta.inflated(-0.8f * u), SDL_Color{90, 230, 120, static_cast<Uint8>(200 + 55 * pulse)},
               SDL_Color{30, 170, 70, 255});
  words(painter, text, fontFile, "PLAY NOW", 5.0f * u, cx, cta.y + 0.5f * cta.h, white,
        SDL_Color{10, 90, 30, 255});

  // The bar with the countdown and the close button.
  painter.rect({X, Y, W, 15 * u}, SDL_Color{0, 0, 0, 150}, SDL_Color{0, 0, 0, 60});
  // Rounded up: 12.3 of 15 seconds shows 3, and 0 appears only at the end.
  int left = rewardCountdown(state.elapsed, state.length);
  words(painter, text, fontFile, rewardCountdownText(left), 4.4f * u, X + 30 * u, Y + 7.5f * u, white,
        SDL_Color{0, 0, 0, 200});
  RectF close = videoCloseButton(area);
  float ccx = close.x + 0.5f * close.w, ccy = close.y + 0.5f * close.h, cr = 0.5f * close.w;
  painter.circle(ccx, ccy, cr, SDL_Color{255, 255, 255, 230});
  painter.circle(ccx, ccy, cr * 0.86f, SDL_Color{40, 40, 50, 230});
  float arm = cr * 0.38f;
  painter.line(ccx - arm, ccy - arm, ccx + arm, ccy + arm, cr * 0.2f, white);
  painter.line(ccx - arm, ccy + arm, ccx + arm, ccy - arm, cr * 0.2f, white);

  // How much has played.
  float p = videoProgress(state.elapsed, state.length);
  painter.rect({X, Y + H - 1.6f * u, W, 1.6f * u}, SDL_Color{0, 0, 0, 120});
  // The share is clamped, so the fill never outgrows its track; a length of 0 shows it full.
  painter.rect({X, Y + H - 1.6f * u, W * p, 1.6f * u}, SDL_Color{255, 220, 60, 255});
}

}  // namespace platform
