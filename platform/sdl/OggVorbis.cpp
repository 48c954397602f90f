#include "platform/sdl/OggVorbis.h"

#include <cstdlib>
#include <memory>

// The decoder is a single header with its implementation inside, read as a system header.
#include <stb/stb_vorbis.h>

namespace platform {

bool decodeOggFile(const std::string& file, std::vector<int16_t>& samples, int& channels, int& rate,
                   std::string& error) {
  short* raw = nullptr;
  int frames = stb_vorbis_decode_filename(file.c_str(), &channels, &rate, &raw);
  // The decoder hands back a buffer of its own allocator's.
  std::unique_ptr<short, decltype(&std::free)> data(raw, &std::free);  // NOLINT(cppcoreguidelines-no-malloc)
  if (frames < 0 || !data || channels <= 0 || rate <= 0) {
    error = "cannot decode " + file + " as Ogg Vorbis";
    return false;
  }
  samples.assign(data.get(), data.get() + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  return true;
}

}  // namespace platform
