#pragma once
// The device in a browser page: the page's clock, links opened in a new tab, and the
// reachability the page was started with and the browser's own word on the network.
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/services/Device.h"

namespace platform {

class WebDevice : public Device {
 public:
  WebDevice(std::string appVersion, bool internetReachable, LogFunction log = {});

  LocalTime localTime() override;
  // Opens http, https and mailto links in a new tab, with no way back to this page; false for
  // anything else or when the browser blocks the tab.
  bool openLink(const std::string& url) override;
  void keepScreenOn(bool on) override { screenOn_ = on; }
  std::string appVersion() override { return version_; }
  bool internetReachable() override;

 private:
  std::string version_;
  bool reachable_;
  LogFunction log_;
  bool screenOn_ = false;
};

}  // namespace platform
