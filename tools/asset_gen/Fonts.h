#pragma once

#include <string>

#include "tools/asset_gen/Canvas.h"

namespace assetgen {

// Font roles that recipes name; anything else is looked up with fc-match as a pattern.
//   "emoji" - the colour emoji font, "text" - DejaVu Sans Bold, "text-regular" - DejaVu Sans.
// Throws std::runtime_error naming the font when it cannot be found.
std::string findFont(const std::string& role);

// Opens SDL_ttf once; call from the main thread before rendering.
void initFonts();
void shutdownFonts();

// The glyph (or emoji sequence) of the colour emoji font at its bitmap size, in colour.
// Throws when the font lacks the glyph, so that a typo in a recipe never ships a blank picture.
Canvas renderEmoji(const std::string& utf8);

// White text of `pixelHeight` point size; colour it with Canvas::tinted or a gradient.
Canvas renderText(const std::string& utf8, const std::string& fontRole, int pointSize);

// Number of code points in a UTF-8 string, for choosing the emoji render call.
size_t codepointCount(const std::string& utf8, char32_t* first = nullptr);

}  // namespace assetgen
