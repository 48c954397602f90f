#pragma once
// Scratch folders and whole files, for tests that write and read files.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

// The whole file as bytes; "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
