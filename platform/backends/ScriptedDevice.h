#pragma once
// A device for tests and headless runs: everything it reports is set by the caller,
// and links are recorded instead of opened.
#include <string>
#include <vector>

#include "platform/services/Device.h"

namespace platform {

class ScriptedDevice : public Device {
 public:
  LocalTime localTime() override { return time; }
  // Records allowed links in `openedLinks` and refused ones in `refusedLinks`.
  bool openLink(const std::string& url) override;
  void keepScreenOn(bool on) override { screenOn = on; }
  std::string appVersion() override { return version; }
  bool internetReachable() override { return reachable; }

  LocalTime time;
  bool reachable = true;
  std::string version = "0.0.0";
  bool screenOn = false;
  std::vector<std::string> openedLinks;
  std::vector<std::string> refusedLinks;
  bool failOpen = false;  // allowed links fail to open, as on a desktop with no opener
};

}  // namespace platform
