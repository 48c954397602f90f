#include "platform/sdl/OggVorbis.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

// The decoder is a single header with its implementation inside, read as a system header.
#include <stb/stb_vorbis.h>

namespace platform {

OggReader::~OggReader() {
  if (file_) stb_vorbis_close(file_);
}

bool OggReader::open(const std::string& file, std::string& error) {
  int failure = 0;
  file_ = stb_vorbis_open_filename(file.c_str(), &failure, nullptr);
  return opened(file, error);
}

bool OggReader::open(std::vector<unsigned char> bytes, const std::string& file, std::string& error) {
  bytes_ = std::move(bytes);
  int failure = 0;
  if (bytes_.size() <= static_cast<size_t>(INT_MAX))
    file_ = stb_vorbis_open_memory(bytes_.data(), static_cast<int>(bytes_.size()), &failure, nullptr);
  return opened(file, error);
}

bool OggReader::opened(const std::string& file, std::string& error) {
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

bool OggReader::seek(size_t frame) {
  if (!file_) return false;
  if (frame == 0) return stb_vorbis_seek_start(file_) != 0;
  return frame <= UINT_MAX && stb_vorbis_seek(file_, static_cast<unsigned int>(frame)) != 0;
}

size_t OggReader::read(int16_t* out, size_t frames) {
  if (!file_ || frames == 0) return 0;
  const size_t most = static_cast<size_t>(INT_MAX) / static_cast<size_t>(channels_);
  int got = stb_vorbis_get_samples_short_interleaved(file_, channels_, out,
                                                     static_cast<int>(std::min(frames, most) * channels_));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool OggStream::open(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes;
  // Made its size once: grown by doubling, a piece of music would hold twice its size for a
  // moment, and room it never fills for the rest of the run.
  std::error_code sized;
  const auto size = std::filesystem::file_size(file, sized);
  if (!sized && size <= static_cast<std::uintmax_t>(INT_MAX)) bytes.reserve(static_cast<size_t>(size));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read " + file;
    return false;
  }
  return reader_.open(std::move(bytes), file, error);
}

const int16_t* OggStream::read(size_t frames, size_t& got) {
  // Grows to the device's buffer once, so the callback allocates nothing after its first turn.
  const size_t samples = frames * static_cast<size_t>(std::max(reader_.channels(), 1));
  if (piece_.size() < samples) piece_.resize(samples);
  got = reader_.read(piece_.data(), frames);
  return piece_.data();
}

}  // namespace platform
