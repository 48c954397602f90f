#pragma once
#include <string>

namespace platform {

// $XDG_DATA_HOME/quorble-vantry, else $HOME/.local/share/quorble-vantry.
std::string defaultDataDir();

// Creates the folder and its missing parents (mkdir -p); false when it is not a folder afterwards.
bool ensureDir(const std::string& path);

}  // namespace platform
