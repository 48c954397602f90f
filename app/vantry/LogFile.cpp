#include "app/vantry/LogFile.h"

#include <cstdio>
#include <ctime>

namespace platform {

LogFile::LogFile(const std::string& path) {
  std::rename(path.c_str(), (path + ".1").c_str());
  file_ = std::fopen(path.c_str(), "we");
}

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

void LogFile::write(const std::string& line, engine::Log::Level level) {
  if (!file_) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  std::fprintf(file_, "%s %s%s\n", stamp, level == engine::Log::Level::Warning ? "warning: " : "",
               line.c_str());
  // Flushed at once, so the lines before a crash are there to read.
  std::fflush(file_);
}

}  // namespace platform
