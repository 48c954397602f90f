#include "platform/sdl/OggVorbis.h"

#include <cstdlib>

// The decoder is a single header with its implementation inside, read as a system header.
#include <stb/stb_vorbis.h>

namespace platform {

bool decodeOggFile(const std::string& file, std::vector<int16_t>& samples, int& channels, int& rate,
                   std::string& error) {
  short* data = nullptr;
  int frames = stb_vorbis_decode_filename(file.c_str(), &channels, &rate, &data);
  if (frames < 0 || !data || channels <= 0 || rate <= 0) {
    std::free(data);
    error = "cannot decode " + file + " as Ogg Vorbis";
    return false;
  }
  samples.assign(data, data + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  std::free(data);
  return true;
}

}  // namespace platform
