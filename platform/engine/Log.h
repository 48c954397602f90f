#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Log lines go into a ring buffer the driver can read back, to `sink` (the log file) and to
// standard error: all of them, or with `echoInfo` off only the warnings.
class Log {
 public:
  enum class Level { Info, Warning };
  explicit Log(size_t capacity = 2000) : capacity_(capacity) {}
  void write(const std::string& line, Level level = Level::Info);
  // Something went wrong that a player starting the game from a terminal should see.
  void warn(const std::string& line) { write(line, Level::Warning); }
  // Lines written since the last call.
  std::vector<std::string> takeNew();
  const std::deque<std::string>& lines() const { return lines_; }
  bool echo = true;
  bool echoInfo = true;
  std::function<void(const std::string& line, Level level)> sink;

 private:
  size_t capacity_;
  std::deque<std::string> lines_;
  size_t unread_ = 0;
};

}  // namespace engine
