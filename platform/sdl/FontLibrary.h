#pragma once
// SDL_ttf, with FreeType, HarfBuzz and GLib under it, is opened when the first text is drawn
// rather than linked: the menu and play draw none, and a library's pages are resident once it
// is loaded. Main thread only.
#include <SDL_ttf.h>

#include <string>

namespace platform {

struct FontLibrary {
  decltype(&TTF_OpenFont) openFont = nullptr;
  decltype(&TTF_CloseFont) closeFont = nullptr;
  decltype(&TTF_SetFontHinting) setFontHinting = nullptr;
  decltype(&TTF_SetFontOutline) setFontOutline = nullptr;
  decltype(&TTF_SetFontWrappedAlign) setFontWrappedAlign = nullptr;
  decltype(&TTF_GlyphMetrics32) glyphMetrics32 = nullptr;
  decltype(&TTF_FontAscent) fontAscent = nullptr;
  decltype(&TTF_RenderUTF8_Blended_Wrapped) renderUtf8BlendedWrapped = nullptr;
  decltype(&TTF_Init) init = nullptr;
  decltype(&TTF_Quit) quit = nullptr;
  bool ok = false;    // every function found
  std::string error;  // why not
};

// Loaded the first time it is asked for, and started then and after each stop. Null with
// `error` set when SDL_ttf cannot be loaded or started.
const FontLibrary* fontLibrary(std::string& error);
// Stops SDL_ttf if it was started; before SDL itself stops.
void stopFontLibrary();

}  // namespace platform
