/*
 * Finds asset files under the roots and reads just enough of each to describe it: a PNG's size, a
 * sound's length and format, or a whole JSON document. Sprite, clip and JSON requests look in
 * their cache first, then go through locate and a reader or parser. Failed sprite and clip lookups
 * are cached as null, so a file added later goes unseen by the same object, while a failed JSON
 * load throws and is tried again on the next request. The header readers stand apart from the
 * class and report failure by returning false.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/engine/Fields.h"

namespace engine {

namespace fs = std::filesystem;

// Roots are tried in order and the first regular file wins, so an earlier root overrides a later
// one. Any path containing two dots in a row is refused, even inside a name such as "a..b".
std::optional<std::string> Resources::locate(const std::string& path, const std::string& ext) const {
  if (path.empty() || path.find("..") != std::string::npos) return std::nullopt;
  for (auto& root : roots_) {
    fs::path p = fs::path(root) / (path + ext);
    // With an error code, an unreadable path counts as not found instead of throwing.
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
    // The reference stays null when the header cannot be read, so a damaged image is treated like
    // a missing one.
    if (readPngSize(*file, s->width, s->height)) ref = s;
  }
  sprites_[path] = ref;
  return ref;
}

ClipRef Resources::clip(const std::string& path) {
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  ClipRef ref;
  // Shipped sounds are Ogg Vorbis; a WAV file of the same name serves where there is none.
  auto ogg = locate(path, ".ogg");
  // The choice is made by existence alone: an Ogg file that fails to parse gives a null clip and
  // does not fall back to the WAV.
  auto file = ogg ? ogg : locate(path, ".wav");
  if (file) {
    auto c = std::make_shared<AudioClip>();
    c->path = path;
    c->file = *file;
    bool read = ogg ? readOggInfo(*file, c->length, c->sampleRate, c->channels)
                    : readWavInfo(*file, c->length, c->sampleRate, c->channels);
    if (read) ref = c;
  }
  clips_[path] = ref;
  return ref;
}

std::string Resources::fontFile(const std::string& path) {
  auto f = locate(path, ".ttf");
  return f ? *f : std::string();
}

// The returned reference stays valid as long as this object, because entries are held by pointer
// and are not removed or replaced.
const nlohmann::json& Resources::json(const std::string& path) {
  auto it = json_.find(path);
  if (it != json_.end()) return *it->second;
  auto file = locate(path, ".json");
  if (!file) throw LoadError(path + ": no such file");
  std::ifstream in(*file);
  // Parsing without exceptions yields a discarded value on bad input, which is turned into a
  // LoadError naming the file.
  auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(in, nullptr, false));
  if (parsed->is_discarded()) throw LoadError(*file + ": not valid JSON");
  json_[path] = parsed;
  return *parsed;
}

bool readPngSize(const std::string& file, int& w, int& h) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  // Width and height are big-endian and directly follow the IHDR tag: bytes 0, 0, 1, 0 give 256.
  w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
  h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
  return w > 0 && h > 0;
}

// Walks the RIFF chunks until "data", which must come after "fmt " because the length needs its
// rate, channels and bits. The rate and channels may already be set when this returns false.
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
  while (in.read(reinterpret_cast<char*>(ch), 8)) {
    uint32_t size = le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char f[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) return false;
      channels = f[2] | (f[3] << 8);
      rate = static_cast<int>(le32(f + 4));
      bits = f[14] | (f[15] << 8);
      // Skips whatever extends the 16 bytes just read, plus the pad byte that follows a chunk of
      // odd size.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(ch, "data", 4) == 0) {
      // Only whole-byte samples: 1-7 bits (ADPCM and the like) would make the length size/0.
      if (rate <= 0 || channels <= 0 || bits <= 0 || bits % 8 != 0) return false;
      const int bytesPerSample = bits / 8;
      // For example, 176400 bytes at 44100 Hz, 2 channels and 2 bytes per sample last 1 second.
      seconds = static_cast<double>(size) / (static_cast<double>(rate) * channels * bytesPerSample);
      return true;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return false;
}

bool readOggInfo(const std::string& file, double& seconds, int& rate, int& channels) {
  std::ifstream in(file, std::ios::binary);
  // The first page holds the identification header: "\x01vorbis", version, channels, rate.
  unsigned char first[27 + 255 + 16];
  if (!in.read(reinterpret_cast<char*>(first), 27) || std::memcmp(first, "OggS", 4) != 0) return false;
  const size_t body = 27 + size_t(first[26]);  // past the segment table
  // Reads the rest of the segment table and the first 16 bytes of the packet, enough to reach the
  // end of the rate field.
  if (!in.read(reinterpret_cast<char*>(first + 27), static_cast<std::streamsize>(body - 27 + 16)))
    return false;
  const unsigned char* id = first + body;
  if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return false;
  channels = id[11];
  rate = static_cast<int>(id[12] | (id[13] << 8) | (id[14] << 16) | (uint32_t(id[15]) << 24));
  if (channels <= 0 || rate <= 0) return false;
  // The length is the last page's granule position: the frames decoded by its end.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An Ogg page is at most 27 + 255 + 255 * 255 = 65307 bytes, so this tail holds the whole last
  // page.
  const std::streamoff tail = std::min<std::streamoff>(size, 65536);
  std::string end(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  if (!in.read(end.data(), static_cast<std::streamsize>(tail))) return false;
  const size_t at = end.rfind("OggS");
  // Only a whole page that closes the stream counts: a file cut short would give a wrong length.
  if (at == std::string::npos || at + 27 > end.size() || (end[at + 5] & 0x04) == 0) return false;
  const size_t segments = static_cast<unsigned char>(end[at + 26]);
  if (at + 27 + segments > end.size()) return false;
  // The segment table lists the body sizes; header, table and body together must end exactly at
  // the end of the file.
  size_t pageEnd = at + 27 + segments;
  for (size_t i = 0; i < segments; ++i) pageEnd += static_cast<unsigned char>(end[at + 27 + i]);
  if (pageEnd != end.size()) return false;
  uint64_t granule = 0;
  // The position is little-endian, so it is gathered from the highest byte down. A value of 441000
  // at 44100 Hz gives 10 seconds.
  for (int i = 7; i >= 0; --i) granule = (granule << 8) | static_cast<unsigned char>(end[at + 6 + size_t(i)]);
  if (granule == ~uint64_t{0}) return false;  // a page that ends no packet carries no position
  seconds = static_cast<double>(granule) / rate;
  return true;
}

}  // namespace engine
