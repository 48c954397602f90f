#include "platform/sdl/OggVorbis.h"

#include <algorithm>
#include <climits>

// The decoder is a single header with its implementation inside, read as a system header.
#include <stb/stb_vorbis.h>

namespace platform {

OggReader::~OggReader() {
  if (file_) stb_vorbis_close(file_);
}

bool OggReader::open(const std::string& file, std::string& error) {
  int failure = 0;
  file_ = stb_vorbis_open_filename(file.c_str(), &failure, nullptr);
  stb_vorbis_info info{};
  if (file_) info = stb_vorbis_get_info(file_);
  if (!file_ || info.channels <= 0 || info.sample_rate == 0 || info.sample_rate > INT_MAX) {
    error = "cannot decode " + file + " as Ogg Vorbis";
    return false;
  }
  channels_ = info.channels;
  rate_ = static_cast<int>(info.sample_rate);
  frames_ = stb_vorbis_stream_length_in_samples(file_);
  return true;
}

size_t OggReader::read(int16_t* out, size_t frames) {
  if (!file_ || frames == 0) return 0;
  const size_t most = static_cast<size_t>(INT_MAX) / static_cast<size_t>(channels_);
  int got = stb_vorbis_get_samples_short_interleaved(file_, channels_, out,
                                                     static_cast<int>(std::min(frames, most) * channels_));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace platform
