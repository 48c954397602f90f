#pragma once
#include <functional>
#include <string>

namespace platform {

// Where a backend writes its log lines; an empty function drops them.
using LogFunction = std::function<void(const std::string&)>;

}  // namespace platform
