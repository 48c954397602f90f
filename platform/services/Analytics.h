#pragma once
#include <functional>
#include <string>
#include <variant>

namespace platform {

using AnalyticsValue = std::variant<std::string, long long, double>;

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void checkDependencies(std::function<void(bool available)> done) = 0;
  // Nothing is stored or sent while collection is off.
  virtual void setCollectionEnabled(bool on) = 0;
  virtual bool collectionEnabled() const = 0;
  virtual void setUserId(const std::string& id) = 0;
  virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
  virtual void setSessionTimeout(double seconds) = 0;
  virtual void logEvent(const std::string& name, const std::string& param, const AnalyticsValue& value) = 0;
  // Once a frame, for a backend that delivers in the background.
  virtual void poll() {}
  // When the game quits: what is still on its way is kept, or sent.
  virtual void flush() {}
};

}  // namespace platform
