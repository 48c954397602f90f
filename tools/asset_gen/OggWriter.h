#pragma once
// Sounds as the game ships them: Ogg Vorbis, a tenth of the size of the same sound as PCM.
#include <cstdint>
#include <vector>

#include "tools/asset_gen/Audio.h"

namespace assetgen {

// The sound as an Ogg Vorbis stream at variable bit rate `quality` (-0.1 to 1; 0.4 is about
// 128 kbit/s for stereo music). The same sound gives the same bytes. Throws std::runtime_error
// when the encoder refuses the sound's rate or channel count.
std::vector<uint8_t> encodeOgg(const Sound& s, float quality = 0.4f);

}  // namespace assetgen
