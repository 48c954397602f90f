/*
 * Stores a picture's decoded pixels as a 40-byte header followed by one LZ4 frame, and turns such
 * a file back into an SDL surface. The writer builds the whole file in memory, fills in the
 * checksum once the packed bytes exist, and puts the result in place by a rename. The reader goes
 * through the header's fields, the PNG's size and the checksum before it unpacks straight into the
 * surface. Both sides use the same fixed byte offsets, so a change to one needs the same change to
 * the other and a new version number.
 */
#include "platform/sdl/PackedPicture.h"

// A browser page loads its pictures from its own packages, as PNG only.
#ifndef __EMSCRIPTEN__

#include <lz4frame.h>
#include <lz4hc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The header, little-endian: magic, version, width, height, channels, the PNG's size in bytes and
// a checksum of what follows, an LZ4 frame that gives its own length. The checksum is over the
// packed bytes, a twentieth of the pixels: LZ4's own over the pixels would cost more than unpacking.
constexpr char kMagic[8] = {'Q', 'V', 'P', 'I', 'X', 'L', 'Z', '4'};
// The magic starts at 0, the version at 8, width at 12, height at 16, channels at 20, the PNG's
// size at 24 and the checksum at 32, whose eight bytes end at 40.
constexpr size_t kHeaderBytes = 40;
constexpr uint32_t kLargestSide = 16384;
// Sides within their limit can still multiply to 16384 * 16384 * 4 = 2^30 bytes, so the reader
// bounds the product too before it creates a surface.
constexpr uint64_t kLargestPixels = uint64_t{1} << 28;  // bytes of pixels: a quarter of a GiB

void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}
uint64_t get64(const uint8_t* at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
  return v;
}

// FNV-1a a word at a time: quick, and any damage to the bytes changes it.
uint64_t checksum(const uint8_t* at, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  constexpr uint64_t kPrime = 0x100000001b3ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, at + i, sizeof word);
    h = (h ^ word) * kPrime;
  }
  for (; i < n; ++i) h = (h ^ at[i]) * kPrime;
  // The length goes in last: 20 bytes are taken as two words and four single bytes, and the result
  // is then xored with 20.
  return h ^ n;
}

// Owns the LZ4 context, so that the reader's early returns free it. `ctx` stays null when it could
// not be created, which the user must check. Copying is deleted because two owners would free the
// same context twice.
struct DecompressionContext {
  LZ4F_dctx* ctx = nullptr;
  DecompressionContext() {
    if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION))) ctx = nullptr;
  }
  ~DecompressionContext() {
    if (ctx) LZ4F_freeDecompressionContext(ctx);
  }
  DecompressionContext(const DecompressionContext&) = delete;
  DecompressionContext& operator=(const DecompressionContext&) = delete;
};

// Takes the size from the position at the file's end, and refuses a size over the limit before any
// buffer is allocated. Fewer bytes read than measured is a failure. An empty file succeeds here
// with no bytes; the reader's header check turns it away.
bool readWhole(const std::string& file, std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  if (std::fseek(in.get(), 0, SEEK_END) != 0) return false;
  long size = std::ftell(in.get());
  if (size < 0 || static_cast<uint64_t>(size) > kLargestPixels + (1 << 20)) return false;
  if (std::fseek(in.get(), 0, SEEK_SET) != 0) return false;
  bytes.resize(static_cast<size_t>(size));
  return std::fread(bytes.data(), 1, bytes.size(), in.get()) == bytes.size();
}

}  // namespace

std::string packedPictureFile(const std::string& png) {
  constexpr std::string_view kPng = ".png";
  // There must be a stem before the ending, so ".png" alone gives nothing. The match heeds case:
  // "A.PNG" gives nothing either.
  if (png.size() <= kPng.size() || png.compare(png.size() - kPng.size(), kPng.size(), kPng) != 0) return {};
  return png.substr(0, png.size() - kPng.size()) + ".pixels";
}

bool writePackedPicture(const std::string& file, const uint8_t* pixels, int w, int h, int channels,
                        uintmax_t pngBytes, std::string& error) {
  if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > kLargestSide ||
      static_cast<uint32_t>(h) > kLargestSide || (channels != 3 && channels != 4)) {
    error = "cannot pack a picture of " + std::to_string(w) + "x" + std::to_string(h) + " with " +
            std::to_string(channels) + " channels";
    return false;
  }
  // The checks above keep this to 2^30 at most, which fits even a 32-bit size_t.
  const size_t raw = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels);
  LZ4F_preferences_t prefs{};
  prefs.compressionLevel = LZ4HC_CLEVEL_DEFAULT;
  // The frame records its unpacked size, which the reader compares with the header's. Without it
  // LZ4 would report 0 there and the file would be refused.
  prefs.frameInfo.contentSize = raw;
  // LZ4F_compressFrame wants room for its worst case, so the buffer starts at that bound and is
  // cut to the real size after packing.
  std::vector<uint8_t> out(kHeaderBytes + LZ4F_compressFrameBound(raw, &prefs));
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  put32(&out[8], kPackedPictureVersion);
  put32(&out[12], static_cast<uint32_t>(w));
  put32(&out[16], static_cast<uint32_t>(h));
  put32(&out[20], static_cast<uint32_t>(channels));
  put64(&out[24], pngBytes);
  size_t packed = LZ4F_compressFrame(&out[kHeaderBytes], out.size() - kHeaderBytes, pixels, raw, &prefs);
  if (LZ4F_isError(packed)) {
    error = std::string("cannot pack ") + file + ": " + LZ4F_getErrorName(packed);
    return false;
  }
  out.resize(kHeaderBytes + packed);
  put64(&out[32], checksum(&out[kHeaderBytes], packed));
  const std::string part = file + ".part";
  {
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(part.c_str(), "wb"), &std::fclose);
    bool written = f && std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
    // Buffered bytes may fail to reach the file only at fclose, so its result counts as well.
    // release() gives up the handle first, or the deleter would close it a second time. The file
    // is closed before the rename below.
    if (f && std::fclose(f.release()) != 0) written = false;
    if (!written) {
      error = "cannot write " + part;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, file, ec);
  if (ec) {
    error = "cannot write " + file + ": " + ec.message();
    return false;
  }
  return true;
}

SDL_Surface* readPackedPicture(const std::string& file, uintmax_t pngBytes, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWhole(file, bytes)) {
    error = "cannot read " + file;
    return nullptr;
  }
  auto damaged = [&](const std::string& why) -> SDL_Surface* {
    error = file + " is damaged: " + why;
    return nullptr;
  };
  // The length is tested first: it makes the header's fixed offsets readable for all the checks
  // that follow.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return damaged("not a packed picture");
  if (get32(&bytes[8]) != kPackedPictureVersion) return damaged("a version this build does not read");
  const uint32_t w = get32(&bytes[12]), h = get32(&bytes[16]), channels = get32(&bytes[20]);
  if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide || (channels != 3 && channels != 4))
    return damaged("a size of " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                   std::to_string(channels));
  if (get64(&bytes[24]) != pngBytes) {
    error = file + " was made from another picture";
    return nullptr;
  }
  const uint64_t rowBytes = uint64_t{w} * channels, raw = rowBytes * h;
  if (raw > kLargestPixels) return damaged("too large");
  if (get64(&bytes[32]) != checksum(&bytes[kHeaderBytes], bytes.size() - kHeaderBytes))
    return damaged("its checksum does not match");

  DecompressionContext d;
  if (!d.ctx) return damaged("no LZ4 decoder");
  const uint8_t* src = bytes.data() + kHeaderBytes;
  size_t left = bytes.size() - kHeaderBytes;
  LZ4F_frameInfo_t info{};
  // `used` goes in as the bytes available and comes back as the length of the frame's own header,
  // which is skipped below. The hint tells how much LZ4 expects next and is 0 once the frame is
  // complete; both loops below steer by it.
  size_t used = left;
  size_t hint = LZ4F_getFrameInfo(d.ctx, &info, src, &used);
  if (LZ4F_isError(hint)) return damaged(LZ4F_getErrorName(hint));
  if (info.contentSize != raw) return damaged("its pixels are not the size its header gives");
  src += used;
  left -= used;

  // The surface has an owner until release() at the end, so a damaged frame found halfway does not
  // leak it.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h),
                                     static_cast<int>(channels * 8),
                                     channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32),
      &SDL_FreeSurface);
  if (!s) {
    error = SDL_GetError();
    return nullptr;
  }
  // Rows straight into the surface; rows without padding between them as one run.
  const bool tight = static_cast<uint64_t>(s->pitch) == rowBytes;
  // A row of 101 RGB pixels takes 303 bytes. With a pitch of 304 each row is unpacked to its own
  // start and the odd byte is left alone; with a pitch equal to the row the picture is one run.
  const uint32_t runs = tight ? 1 : h;
  const size_t runBytes = tight ? static_cast<size_t>(raw) : static_cast<size_t>(rowBytes);
  for (uint32_t r = 0; r < runs; ++r) {
    auto* dst = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(r) * s->pitch;
    size_t want = runBytes;
    while (want > 0) {
      // Once a frame has ended, the context would take further input as a new frame, so the loop
      // must not call it again.
      if (hint == 0) return damaged("its pixels end early");
      size_t made = want, took = left;
      hint = LZ4F_decompress(d.ctx, dst, &made, src, &took, nullptr);
      if (LZ4F_isError(hint)) return damaged(LZ4F_getErrorName(hint));
      // Neither output nor input moved, so the source has run out; without this test the loop
      // would never end.
      if (made == 0 && took == 0) return damaged("short");
      src += took;
      left -= took;
      dst += made;
      want -= made;
    }
  }
  // The frame's end.
  uint8_t beyond[16];
  // The pixels are all out, but the frame's closing bytes may still be unread. A small buffer is
  // offered so that surplus pixels show up as `made` above 0.
  while (hint != 0) {
    size_t made = sizeof beyond, took = left;
    hint = LZ4F_decompress(d.ctx, beyond, &made, src, &took, nullptr);
    if (LZ4F_isError(hint)) return damaged(LZ4F_getErrorName(hint));
    if (made != 0) return damaged("more pixels than its header gives");
    if (took == 0) return damaged("short");
    src += took;
    left -= took;
  }
  return s.release();
}

}  // namespace platform

#endif
