/*
 * Finds assets by path under the root directories and caches what it reads. Sprites and clips are
 * described from their file headers alone, without decoding pixels or samples, while JSON is
 * parsed whole. A missing or unreadable sprite or clip gives null, but JSON that can't be found or
 * parsed throws LoadError.
 */
#include "platform/engine/Resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/engine/Fields.h"

namespace engine {

namespace fs = std::filesystem;

std::optional<std::string> Resources::locate(const std::string& path, const std::string& ext) const {
  // Any path containing ".." is refused, even inside a file name.
  if (path.empty() || path.find("..") != std::string::npos) return std::nullopt;
  // Roots are tried in order, so a file in an earlier root hides one of the same path in a later
  // root.
  for (auto& root : roots_) {
    fs::path p = fs::path(root) / (path + ext);
    // With an error code, a failed file check counts as a miss instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::nullopt;
}

SpriteRef Resources::sprite(const std::string& path) {
  auto it = sprites_.find(path);
  if (it != sprites_.end()) return it->second;
  SpriteRef ref;
  if (auto file = locate(path, ".png")) {
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->file = *file;
    if (readPngSize(*file, s->width, s->height)) ref = s;
  }
  // Null is cached too, so a missing file is searched for once, and one added later isn't noticed.
  sprites_[path] = ref;
  return ref;
}

ClipRef Resources::clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  ClipRef ref;
  if (auto file = locate(path, ".wav")) {
    auto c = std::make_shared<AudioClip>();
    c->path = path;
    c->file = *file;
    if (readWavInfo(*file, c->length, c->sampleRate, c->channels)) ref = c;
  }
  clips_[path] = ref;
  return ref;
}

std::string Resources::fontFile(const std::string& path) {
  auto f = locate(path, ".ttf");
  return f ? *f : std::string();
}

const nlohmann::json& Resources::json(const std::string& path) {
  auto it = json_.find(path);
  if (it != json_.end()) return *it->second;
  auto file = locate(path, ".json");
  if (!file) throw LoadError(path + ": no such file");
  std::ifstream in(*file);
  // Exceptions are turned off here, so bad input yields a discarded value, reported below with the
  // file name.
  auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(in, nullptr, false));
  if (parsed->is_discarded()) throw LoadError(*file + ": not valid JSON");
  // Only good results are cached; a failed load is tried again at the next call. Entries are never
  // removed, so the returned reference lasts as long as this object.
  json_[path] = parsed;
  return *parsed;
}

bool readPngSize(const std::string& file, int& w, int& h) {
  std::ifstream in(file, std::ios::binary);
  // 24 bytes reach just far enough: 8 of signature, 4 of chunk length, 4 of chunk type, then width
  // and height.
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  // PNG numbers are big-endian: bytes 0, 0, 1, 0 make 256.
  w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return w > 0 && h > 0;
}

bool readWavInfo(const std::string& file, double& seconds, int& rate, int& channels) {
  std::ifstream in(file, std::ios::binary);
  char hdr[12];
  if (!in.read(hdr, 12) || std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0)
    return false;
  int bits = 0;
  rate = channels = 0;
  auto le32 = [](const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  };
  unsigned char ch[8];
  // Walks the chunks until "data", skipping unknown ones; running out of file first is a failure.
  while (in.read(reinterpret_cast<char*>(ch), 8)) {
    uint32_t size = le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char f[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) return false;
      channels = f[2] | (f[3] << 8);
      rate = static_cast<int>(le32(f + 4));
      bits = f[14] | (f[15] << 8);
      // Skips any longer format block, plus the pad byte that follows an odd-sized chunk.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(ch, "data", 4) == 0) {
      // The length needs the format, so "fmt " must come before "data".
      if (rate <= 0 || channels <= 0 || bits <= 0) return false;
      // At 44100 Hz with 2 channels of 16 bits, 176400 bytes make 1 second.
      seconds = static_cast<double>(size) / (static_cast<double>(rate) * channels * (bits / 8));
      return true;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return false;
}

}  // namespace engine
