#pragma once
#include <deque>
#include <string>
#include <vector>

namespace engine {

// Log lines go to standard error and into a ring buffer the driver can read back.
class Log {
 public:
  explicit Log(size_t capacity = 2000) : capacity_(capacity) {}
  void write(const std::string& line);
  // Lines written since the last call.
  std::vector<std::string> takeNew();
  const std::deque<std::string>& lines() const { return lines_; }
  bool echo = true;

 private:
  size_t capacity_;
  std::deque<std::string> lines_;
  size_t unread_ = 0;
};

}  // namespace engine
