// The font library is opened when the first text is drawn: started then, stopped with the
// window, and started again for the next window.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/FontLibrary.h"

namespace {

TEST(FontLibrary, StartsWhenFirstAskedForAndAgainAfterAStop) {
  const std::string file = std::string(VANTRY_BINARY_DIR) + "/assets/Fonts/DejaVuSans-Bold.ttf";
  platform::stopFontLibrary();  // text drawn by the tests before this one started it
  ASSERT_EQ(TTF_WasInit(), 0) << "nothing else holds SDL_ttf here";
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    std::string error;
    const platform::FontLibrary* ttf = platform::fontLibrary(error);
    ASSERT_NE(ttf, nullptr) << error;
    EXPECT_GT(TTF_WasInit(), 0);
    EXPECT_EQ(platform::fontLibrary(error), ttf) << "asked again: the same, started once";
    TTF_Font* font = ttf->openFont(file.c_str(), 24);
    ASSERT_NE(font, nullptr) << SDL_GetError();
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    EXPECT_EQ(ttf->glyphMetrics32(font, 'H', &minx, &maxx, &miny, &maxy, &advance), 0);
    EXPECT_GT(maxy, 0);
    ttf->closeFont(font);
    platform::stopFontLibrary();
    EXPECT_EQ(TTF_WasInit(), 0);
  }
  platform::stopFontLibrary();  // a second stop is no stop
  EXPECT_EQ(TTF_WasInit(), 0);
}

}  // namespace
