#include "platform/backends/FileAnalytics.h"

#include <cerrno>
#include <cstring>

namespace platform {

FileAnalytics::FileAnalytics(std::string filePath, LogFunction log, bool collectionEnabled)
    : JsonLinesAnalytics(std::move(log), collectionEnabled), path_(std::move(filePath)) {}

FileAnalytics::~FileAnalytics() {
  if (file_) std::fclose(file_);
}

void FileAnalytics::emit(const std::string& line) {
  if (!file_ && !failed_) {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
      // Said once; analytics must never flood the log or stop the game.
      failed_ = true;
      say("Analytics file " + path_ + " cannot be opened: " + std::strerror(errno));
    }
  }
  if (!file_) return;
  std::string out = line + "\n";
  // One write and a flush per line, so a killed game leaves whole lines behind.
  if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
    say("Analytics file " + path_ + " write failed: " + std::strerror(errno));
  }
}

}  // namespace platform
