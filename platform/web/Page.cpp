#include "platform/web/Page.h"

#include <emscripten.h>

// JavaScript inside, laid out as JavaScript.
// clang-format off
// NOLINTBEGIN
EM_JS(void, vantry_page_frame, (int shown), {
  if (Module.vantryFrame) Module.vantryFrame(shown);
});
EM_JS(void, vantry_page_ended, (int code), {
  if (Module.vantryEnded) Module.vantryEnded(code);
});
// NOLINTEND
// clang-format on

namespace web {

void frameShown(int shown) { vantry_page_frame(shown); }
void runEnded(int exitCode) { vantry_page_ended(exitCode); }

}  // namespace web
