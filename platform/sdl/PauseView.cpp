#include "platform/sdl/PauseView.h"

#include "platform/sdl/VideoView.h"

namespace platform {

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
  play[3] = play[0];
  painter.quad(nullptr, play, SDL_Color{255, 255, 255, 255});

  const SDL_Color white{255, 255, 255, 255}, ink{42, 32, 80, 255};
  VideoView::words(painter, text, fontFile, "PAUSED", 13 * u, cx, cy - 30 * u, white, ink);
  VideoView::words(painter, text, fontFile, "Tap, P or Start to go on", 4.2f * u, cx, cy + 27 * u, white,
                   ink);
  painter.flush();
}

}  // namespace platform
