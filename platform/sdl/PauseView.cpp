/*
 * Draws two overlays from flat Painter shapes, the pause screen with words from VideoView as well.
 * Sizes are in hundredths of the area's width, so the signs scale with it. Painter keeps the order
 * of the calls, so the dimming and the discs come before what lies on them.
 */
#include "platform/sdl/PauseView.h"

#include "platform/sdl/VideoView.h"

namespace platform {

void drawMutedSign(Painter& painter, const Viewport& area) {
  if (area.empty()) return;
  const float u = static_cast<float>(area.w) / 100.0f;
  // Bottom right, clear of the top bar's counters and of the menu's buttons.
  const float cx = static_cast<float>(area.x + area.w) - 8 * u,
              cy = static_cast<float>(area.y + area.h) - 8 * u;
  painter.circle(cx, cy, 5.5f * u, SDL_Color{20, 16, 48, 190});
  const SDL_Color white{255, 255, 255, 255}, red{255, 80, 80, 255};
  painter.rect({cx - 3.2f * u, cy - 1.2f * u, 1.6f * u, 2.4f * u}, white);
  // The cone starts at 1.8 units left of the centre and the box before it ends at 1.6, so they
  // overlap by 0.2 and no gap shows.
  Quad cone;
  cone[0] = {{cx - 1.8f * u, cy - 1.2f * u}, 0, 0};
  cone[1] = {{cx + 0.6f * u, cy - 3.2f * u}, 0, 0};
  cone[2] = {{cx + 0.6f * u, cy + 3.2f * u}, 0, 0};
  cone[3] = {{cx - 1.8f * u, cy + 1.2f * u}, 0, 0};
  painter.quad(nullptr, cone, white);
  // `w` is added sideways only, so the bar is 0.9 units wide measured across and its ends are
  // level.
  auto bar = [&](float x0, float y0, float x1, float y1) {
    const float w = 0.45f * u;
    Quad q;
    q[0] = {{x0 - w, y0}, 0, 0};
    q[1] = {{x0 + w, y0}, 0, 0};
    q[2] = {{x1 + w, y1}, 0, 0};
    q[3] = {{x1 - w, y1}, 0, 0};
    painter.quad(nullptr, q, red);
  };
  bar(cx + 1.4f * u, cy - 1.8f * u, cx + 3.8f * u, cy + 1.8f * u);
  bar(cx + 3.8f * u, cy - 1.8f * u, cx + 1.4f * u, cy + 1.8f * u);
}

void drawPauseView(Painter& painter, TextCache& text, const std::string& fontFile, const Viewport& area) {
  if (area.empty()) return;
  const float W = static_cast<float>(area.w), H = static_cast<float>(area.h);
  const float X = static_cast<float>(area.x), Y = static_cast<float>(area.y);
  const float u = W / 100.0f;  // a hundredth of the width
  painter.rect({X, Y, W, H}, SDL_Color{20, 16, 48, 170});

  const float cx = X + 0.5f * W, cy = Y + 0.5f * H;
  painter.circle(cx, cy, 16 * u, SDL_Color{60, 194, 74, 255});
  Quad play;
  play[0] = {{cx - 5 * u, cy - 8 * u}, 0, 0};
  play[1] = {{cx + 8 * u, cy}, 0, 0};
  play[2] = {{cx - 5 * u, cy + 8 * u}, 0, 0};
  // A quad needs four corners. Repeating the first leaves its second triangle, 0-2-3, without
  // area, so just the play triangle shows.
  play[3] = play[0];
  painter.quad(nullptr, play, SDL_Color{255, 255, 255, 255});

  const SDL_Color white{255, 255, 255, 255}, ink{42, 32, 80, 255};
  VideoView::words(painter, text, fontFile, "PAUSED", 13 * u, cx, cy - 30 * u, white, ink);
  VideoView::words(painter, text, fontFile, "Tap, P or Start to go on", 4.2f * u, cx, cy + 27 * u, white,
                   ink);
}

}  // namespace platform
