#pragma once
// The device on a desktop: the OS clock, links handed to xdg-open, and the version and
// reachability the program was started with.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/backends/LogFunction.h"
#include "platform/services/Device.h"

namespace platform {

class DesktopDevice : public Device {
 public:
  // `internetReachable` is false in offline mode; the network is never probed.
  DesktopDevice(std::string appVersion, bool internetReachable, LogFunction log = {});
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  LocalTime localTime() override;
  // Starts xdg-open with the link as its only argument (no shell), its standard input and
  // output away from ours, because in headless mode those carry the driver's protocol. False,
  // with a log line saying why, when there is no opener or it fails at once; an opener still
  // running after a moment counts as opened, and its failure is logged when it ends.
  bool openLink(const std::string& url) override;
  // The SDL layer keeps the screen awake; this only records the wish.
  void keepScreenOn(bool on) override { screenOn_ = on; }
  std::string appVersion() override { return version_; }
  bool internetReachable() override { return reachable_; }

  bool screenKeptOn() const { return screenOn_; }

 private:
  struct Opener {
    pid_t pid;
    int output;  // the file its messages went to, -1 without one
    std::string url;
  };
  inline static const std::string kOpener = "xdg-open";
  void reapChildren();
  void report(const Opener& o, int status);
  std::string version_;
  bool reachable_;
  LogFunction log_;
  bool screenOn_ = false;
  std::vector<Opener> children_;
};

}  // namespace platform
