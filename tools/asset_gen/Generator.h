#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct Options {
  std::vector<std::filesystem::path> recipes;  // files, or folders whose *.json are read
  std::filesystem::path out;
  int jobs = 0;        // 0: one per core
  bool list = false;   // print resource paths and exit
  bool force = false;  // redraw even when the stamp matches
  bool prune = false;  // delete outputs that no recipe makes any more
  bool quiet = false;
  std::string only;  // substring filter on resource paths
  // Resource path prefixes whose pictures get a packed copy beside the PNG, for fast loading.
  std::vector<std::string> packed;
};

// Returns the process exit code; prints progress and errors.
int runGenerator(const Options& opt);

// Bumped when something every kind shares (finishing, PNG writing) changes.
constexpr int kGeneratorVersion = 1;

}  // namespace assetgen
