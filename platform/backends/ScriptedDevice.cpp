/*
 * Records allowed and refused links in separate lists; with failOpen set, an allowed link enters
 * neither.
 */
#include "platform/backends/ScriptedDevice.h"

namespace platform {

bool ScriptedDevice::openLink(const std::string& url) {
  if (!isAllowedLink(url)) {
    refusedLinks.push_back(url);
    return false;
  }
  if (failOpen) return false;
  openedLinks.push_back(url);
  return true;
}

}  // namespace platform
