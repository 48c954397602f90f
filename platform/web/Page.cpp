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
// NOLINTEND
// clang-format on

namespace web {

void frameShown(int shown, double seconds) { vantry_page_frame(shown, seconds); }
void runEnded(int exitCode) { vantry_page_ended(exitCode); }

}  // namespace web
