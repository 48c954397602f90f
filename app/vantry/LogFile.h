#pragma once
// The game's log as a file in the data folder, each line with its clock time; the previous
// run's file is kept beside it as `<name>.1`.
#include <cstdio>
#include <string>

#include "platform/engine/Log.h"

namespace platform {

class LogFile {
 public:
  // A file that cannot be opened leaves `isOpen()` false and writes nothing.
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  void write(const std::string& line, engine::Log::Level level);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace platform
