/*
 * Fills one table of SDL_ttf functions, from the linked ones in the browser and through dlopen and
 * dlsym elsewhere, and hands it out only while the library is started. The table is built on the
 * first call and kept. stopFontLibrary undoes the start but not the load, so the next fontLibrary
 * call starts SDL_ttf again through the same pointers.
 */
#include "platform/sdl/FontLibrary.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <type_traits>

namespace platform {

namespace {

FontLibrary& library() {
  // A failed load is kept as well: later calls get the same error without another dlopen.
  static FontLibrary lib = [] {
    FontLibrary l;
#ifdef __EMSCRIPTEN__
    // The browser's build has SDL_ttf inside it.
    l.openFont = &TTF_OpenFont;
    l.closeFont = &TTF_CloseFont;
    l.setFontHinting = &TTF_SetFontHinting;
    l.setFontOutline = &TTF_SetFontOutline;
    l.setFontWrappedAlign = &TTF_SetFontWrappedAlign;
    l.glyphMetrics32 = &TTF_GlyphMetrics32;
    l.fontAscent = &TTF_FontAscent;
    l.renderUtf8BlendedWrapped = &TTF_RenderUTF8_Blended_Wrapped;
    l.init = &TTF_Init;
    l.quit = &TTF_Quit;
#else
    // The handle is not closed after a successful load, since the table's pointers hold only while
    // the library stays loaded.
    void* so = dlopen("libSDL2_ttf-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!so) {
      const char* why = dlerror();
      l.error = std::string("cannot load SDL_ttf: ") + (why ? why : "not found");
      return l;
    }
    bool found = true;
    auto bind = [&](auto& fn, const char* name) {
      // dlsym gives an untyped pointer; the cast takes its type from the field being filled.
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(dlsym(so, name));
      found = found && fn != nullptr;
    };
    bind(l.openFont, "TTF_OpenFont");
    bind(l.closeFont, "TTF_CloseFont");
    bind(l.setFontHinting, "TTF_SetFontHinting");
    bind(l.setFontOutline, "TTF_SetFontOutline");
    bind(l.setFontWrappedAlign, "TTF_SetFontWrappedAlign");
    bind(l.glyphMetrics32, "TTF_GlyphMetrics32");
    bind(l.fontAscent, "TTF_FontAscent");
    bind(l.renderUtf8BlendedWrapped, "TTF_RenderUTF8_Blended_Wrapped");
    bind(l.init, "TTF_Init");
    bind(l.quit, "TTF_Quit");
    if (!found) {
      l.error = "SDL_ttf is older than the game needs";
      return l;
    }
#endif
    l.ok = true;
    return l;
  }();
  return lib;
}

bool started = false;

}  // namespace

const FontLibrary* fontLibrary(std::string& error) {
  const FontLibrary& lib = library();
  if (!lib.ok) {
    error = lib.error;
    return nullptr;
  }
  if (!started) {
    if (lib.init() != 0) {
      error = std::string("cannot start SDL_ttf: ") + SDL_GetError();
      return nullptr;
    }
    // Set only after init succeeds, so a failed start is tried again on the next call.
    started = true;
  }
  return &lib;
}

void stopFontLibrary() {
  if (!started) return;  // never started (perhaps never loaded): nothing to stop
  library().quit();
  started = false;
}

}  // namespace platform
