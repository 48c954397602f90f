#pragma once
// Ogg Vorbis files, the game's sounds, read a piece at a time with Debian's stb_vorbis.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/AudioMix.h"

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
  // The same from the file's bytes, which it keeps.
  bool open(std::vector<unsigned char> bytes, const std::string& file, std::string& error);
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  // Frames in the whole file, as its last page says (0 when unknown).
  size_t frames() const { return frames_; }
  // Up to `frames` interleaved 16-bit frames into `out`; how many came, 0 at the end.
  size_t read(int16_t* out, size_t frames);
  // Reading goes on from this frame; false when the file cannot go there.
  bool seek(size_t frame);

 private:
  bool opened(const std::string& file, std::string& error);
  std::vector<unsigned char> bytes_;
  stb_vorbis* file_ = nullptr;
  int channels_ = 0, rate_ = 0;
  size_t frames_ = 0;
};

// A piece of music played as it is decoded, from the file's bytes held in memory.
class OggStream : public PcmStream {
 public:
  // False with `error` set when it cannot be read as Ogg Vorbis.
  bool open(const std::string& file, std::string& error);
  const OggReader& reader() const { return reader_; }
  const int16_t* read(size_t frames, size_t& got) override;
  bool seek(size_t frame) override { return reader_.seek(frame); }

 private:
  OggReader reader_;
  std::vector<int16_t> piece_;
};

}  // namespace platform
