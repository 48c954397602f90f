#pragma once

#include <filesystem>

namespace assetgen {

// Lays every animal picture of a generated asset folder (Sprites/Animals/*.png) out on one
// labelled sheet, in album order, and writes it as a PNG. Returns the process exit code.
int drawContactSheet(const std::filesystem::path& assets, const std::filesystem::path& sheet);

}  // namespace assetgen
