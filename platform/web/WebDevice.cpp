#include "platform/web/WebDevice.h"

#include <emscripten.h>

// JavaScript inside, laid out as JavaScript.
// clang-format off
// NOLINTBEGIN
EM_JS(int, vantry_open_tab, (const char* url), {
  const opened = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  // With noopener the browser hands back no window even when it opened one.
  return opened === null && !document.hasFocus() ? 0 : 1;
});
EM_JS(int, vantry_online, (), { return navigator.onLine ? 1 : 0; });
// NOLINTEND
// clang-format on

namespace platform {

WebDevice::WebDevice(std::string appVersion, bool internetReachable, LogFunction log)
    : version_(std::move(appVersion)), reachable_(internetReachable), log_(std::move(log)) {}

LocalTime WebDevice::localTime() { return localTimeNow(); }

bool WebDevice::openLink(const std::string& url) {
  if (!isAllowedLink(url)) return false;
  if (vantry_open_tab(url.c_str()) != 0) return true;
  if (log_) log_("Links: the browser did not open " + url);
  return false;
}

bool WebDevice::internetReachable() { return reachable_ && vantry_online() != 0; }

}  // namespace platform
