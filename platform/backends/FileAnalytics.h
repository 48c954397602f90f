#pragma once
// Analytics kept as JSON lines in a file of the data folder (the default backend).
#include <cstdio>
#include <string>

#include "platform/backends/JsonLinesAnalytics.h"

namespace platform {

class FileAnalytics : public JsonLinesAnalytics {
 public:
  // The file is created at the first line written, so with collection off it never appears.
  FileAnalytics(std::string filePath, LogFunction log, bool collectionEnabled = false);
  ~FileAnalytics() override;
  FileAnalytics(const FileAnalytics&) = delete;
  FileAnalytics& operator=(const FileAnalytics&) = delete;

  const std::string& path() const { return path_; }

 protected:
  void emit(const std::string& line) override;

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace platform
