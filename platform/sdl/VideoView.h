#pragma once
// The local ad network's full-screen video: a bright looping animation of a made-up game, a
// "Reward in N" countdown, a progress bar and a close button, drawn over the game area.
#include <string>

#include "platform/sdl/Layout.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/TextCache.h"
#include "platform/services/Ads.h"

namespace platform {

class VideoView {
 public:
  // `fontFile` may be empty: the video then shows without its words.
  void draw(Painter& painter, TextCache& text, const std::string& fontFile, const Viewport& area,
            const AdsViewState& state);

  // A line of words centred on (cx, cy), in pixels; nothing without a font.
  static void words(Painter& painter, TextCache& text, const std::string& fontFile, const std::string& s,
                    float letterPx, float cx, float cy, SDL_Color fill, SDL_Color outline);
};

}  // namespace platform
