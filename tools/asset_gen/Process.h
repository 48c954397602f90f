#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace assetgen {

// How a helper program ended.
enum class RunOutcome { Ok, NotFound, Failed, TimedOut };

// Runs `args[0]` (looked up in PATH) with the argument list `args`, never through a shell, with
// standard input, output and error on /dev/null; kills it once `timeout` has passed.
RunOutcome runProgram(const std::vector<std::string>& args, std::chrono::seconds timeout);

}  // namespace assetgen
