/*
 * Passes log lines to standard error and the sink, and keeps the latest for reading back.
 */
#include "platform/engine/Log.h"

#include <cstdio>

namespace engine {

void Log::write(const std::string& line, Level level) {
  if (echo && (echoInfo || level == Level::Warning)) std::fprintf(stderr, "%s\n", line.c_str());
  if (sink) sink(line, level);
  lines_.push_back(line);
  // After 2500 unread lines with capacity 2000, this stays at 2000, matching what is kept.
  if (unread_ < capacity_) ++unread_;
  while (lines_.size() > capacity_) lines_.pop_front();
}

std::vector<std::string> Log::takeNew() {
  std::vector<std::string> out(lines_.end() - static_cast<long>(std::min(unread_, lines_.size())),
                               lines_.end());
  unread_ = 0;
  return out;
}

}  // namespace engine
