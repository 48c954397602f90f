#pragma once
// Ogg Vorbis files, the game's sounds, read a piece at a time with Debian's stb_vorbis.
#include <cstddef>
#include <cstdint>
#include <string>

struct stb_vorbis;

namespace platform {

class OggReader {
 public:
  OggReader() = default;
  ~OggReader();
  OggReader(const OggReader&) = delete;
  OggReader& operator=(const OggReader&) = delete;

  // False with `error` set when the file cannot be opened as Ogg Vorbis.
  bool open(const std::string& file, std::string& error);
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  // Frames in the whole file, as its last page says (0 when unknown).
  size_t frames() const { return frames_; }
  // Up to `frames` interleaved 16-bit frames into `out`; how many came, 0 at the end.
  size_t read(int16_t* out, size_t frames);

 private:
  stb_vorbis* file_ = nullptr;
  int channels_ = 0, rate_ = 0;
  size_t frames_ = 0;
};

}  // namespace platform
