/*
 * Passes the game's news to hooks the page may set on Module, and asks one whether a scene's files
 * are in. A hook that is not set is skipped.
 */
#include "platform/web/Page.h"

#include <emscripten.h>

// JavaScript inside, laid out as JavaScript.
// clang-format off
// NOLINTBEGIN
EM_JS(void, vantry_page_frame, (int shown, double seconds), {
  if (Module.vantryFrame) Module.vantryFrame(shown, seconds);
});
EM_JS(void, vantry_page_ended, (int code), {
  if (Module.vantryEnded) Module.vantryEnded(code);
});
// Without a hook the answer is 1, so no scene is held back.
EM_JS(int, vantry_page_scene_ready, (const char* name), {
  return Module.vantrySceneReady ? (Module.vantrySceneReady(UTF8ToString(name)) ? 1 : 0) : 1;
});
// NOLINTEND
// clang-format on

namespace web {

void frameShown(int shown, double seconds) { vantry_page_frame(shown, seconds); }
void runEnded(int exitCode) { vantry_page_ended(exitCode); }

bool PageSceneFiles::ready(const std::string& name) { return vantry_page_scene_ready(name.c_str()) != 0; }

}  // namespace web
