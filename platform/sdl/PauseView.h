#pragma once
// What the window shows over the game: over a paused game, the game dimmed, the word "PAUSED",
// a play sign and how to go on; while the sound is off, a crossed-out speaker in a corner.
#include <string>

#include "platform/sdl/Layout.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/TextCache.h"

namespace platform {

// `fontFile` may be empty: the sign then shows without its words.
void drawMutedSign(Painter& painter, const Viewport& area);
void drawPauseView(Painter& painter, TextCache& text, const std::string& fontFile, const Viewport& area);

}  // namespace platform
