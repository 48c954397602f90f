#pragma once
// Analytics as JSON lines, one object per call, for a file or a collector to take.
// While collection is off nothing leaves the object: the user id is only remembered (later
// events carry it), and properties, timeouts and events are dropped.
#include <string>

#include "platform/backends/LogFunction.h"
#include "platform/services/Analytics.h"

namespace platform {

class JsonLinesAnalytics : public Analytics {
 public:
  void checkDependencies(std::function<void(bool available)> done) override;
  void setCollectionEnabled(bool on) override { enabled_ = on; }
  bool collectionEnabled() const override { return enabled_; }
  void setUserId(const std::string& id) override;
  void setUserProperty(const std::string& name, const std::string& value) override;
  void setSessionTimeout(double seconds) override;
  void logEvent(const std::string& name, const std::string& param, const AnalyticsValue& value) override;

  const std::string& userId() const { return userId_; }
  // The game's version, carried by every line from then on.
  void setAppVersion(std::string version) { version_ = std::move(version); }

 protected:
  // Collection starts as the player last answered (the program reads the stored consent);
  // off until told otherwise, so nothing is collected before consent.
  JsonLinesAnalytics(LogFunction log, bool collectionEnabled);
  // Takes one line (no newline at the end); called only while collection is on.
  virtual void emit(const std::string& line) = 0;
  void say(const std::string& line) const;

 private:
  LogFunction log_;
  bool enabled_;
  std::string userId_;
  std::string version_;
};

}  // namespace platform
