#pragma once
// Ogg Vorbis files, the game's sounds, decoded whole with Debian's stb_vorbis.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Interleaved 16-bit samples of the file; false with `error` set when it cannot be decoded.
bool decodeOggFile(const std::string& file, std::vector<int16_t>& samples, int& channels, int& rate,
                   std::string& error);

}  // namespace platform
