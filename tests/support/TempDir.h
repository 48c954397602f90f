#pragma once
// A fresh scratch folder under the system's temporary folder, for tests that write files.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

// Makes "<tmp>/<prefix>-XXXXXX" and returns its path; a folder that cannot be made stops the
// test rather than letting it write somewhere else.
inline std::string makeTempDir(const std::string& prefix = "vantry-test") {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
  return pattern;
}

}  // namespace testing_support
