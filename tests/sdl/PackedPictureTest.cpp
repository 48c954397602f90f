// Pictures packed for fast loading: read back as they were written, taken by the decode in place
// of their PNG only when they were made from it, and passed over for the PNG when short or damaged.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/sdl/PackedPicture.h"
#include "platform/sdl/Picture.h"

namespace {

namespace fs = std::filesystem;
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Tight rows of a picture whose every byte depends on where it is, so a misplaced row shows.
std::vector<uint8_t> pattern(int w, int h, int channels, int seed) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 31) % 251);
  if (channels == 4)
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // opaque, so nothing is trimmed
  return px;
}

Surface surfaceOf(std::vector<uint8_t>& px, int w, int h, int channels) {
  return Surface(
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, channels * 8, w * channels,
                                         channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32),
      &SDL_FreeSurface);
}

// Whether `s` holds exactly the tight rows `px`.
bool holds(SDL_Surface* s, const std::vector<uint8_t>& px, int w, int h, int channels) {
  if (!s || s->w != w || s->h != h || s->format->BytesPerPixel != channels) return false;
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(channels);
  for (int y = 0; y < h; ++y)
    if (std::memcmp(static_cast<const uint8_t*>(s->pixels) + y * s->pitch, &px[row * static_cast<size_t>(y)],
                    row) != 0)
      return false;
  return true;
}

std::vector<uint8_t> bytesOf(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& f, const std::vector<uint8_t>& b) {
  std::ofstream(f, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class PackedPictures : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("vantry-packed-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PackedPictures, ReadBackAsWrittenWithAndWithoutAlpha) {
  // 37 pixels of three bytes: rows that SDL pads to whole words.
  for (int channels : {3, 4}) {
    std::vector<uint8_t> px = pattern(37, 23, channels, channels);
    const std::string file = (dir / "p.pixels").string();
    std::string error;
    ASSERT_TRUE(platform::writePackedPicture(file, px.data(), 37, 23, channels, 1234, error)) << error;
    EXPECT_FALSE(fs::exists(file + ".part"));
    Surface back(platform::readPackedPicture(file, 1234, error), &SDL_FreeSurface);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->format->format, channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
    EXPECT_TRUE(holds(back.get(), px, 37, 23, channels)) << channels << " channels";
  }
  std::string error;
  std::vector<uint8_t> px = pattern(2, 2, 3, 0);
  EXPECT_FALSE(platform::writePackedPicture((dir / "q.pixels").string(), px.data(), 2, 2, 2, 1, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(platform::packedPictureFile("Sprites/UI/Ok.png"), "Sprites/UI/Ok.pixels");
  EXPECT_EQ(platform::packedPictureFile("Sprites/UI/Ok.jpg"), "");
}

// The decode takes the packed pixels while they go with the PNG as it is; a PNG replaced since is
// read itself. (The packed file here holds another picture than its PNG, to tell the two apart.)
TEST_F(PackedPictures, TakenInPlaceOfThePngOnlyWhenMadeFromIt) {
  std::vector<uint8_t> onDisk = pattern(40, 30, 3, 1), packed = pattern(40, 30, 3, 2);
  const fs::path png = dir / "b.png";
  ASSERT_EQ(IMG_SavePNG(surfaceOf(onDisk, 40, 30, 3).get(), png.string().c_str()), 0) << IMG_GetError();
  std::string error;
  ASSERT_TRUE(platform::writePackedPicture((dir / "b.pixels").string(), packed.data(), 40, 30, 3,
                                           fs::file_size(png), error))
      << error;
  platform::DecodedPicture d = platform::decodePicture(png.string(), {});
  ASSERT_NE(d.surface, nullptr) << d.error;
  EXPECT_TRUE(d.opaque);
  EXPECT_EQ(d.source, (platform::PixelSize{40, 30}));
  Surface fromPacked(SDL_ConvertSurfaceFormat(d.surface, SDL_PIXELFORMAT_RGB24, 0), &SDL_FreeSurface);
  SDL_FreeSurface(d.surface);
  EXPECT_TRUE(holds(fromPacked.get(), packed, 40, 30, 3));

  ASSERT_TRUE(platform::writePackedPicture((dir / "b.pixels").string(), packed.data(), 40, 30, 3,
                                           fs::file_size(png) + 1, error))
      << error;
  EXPECT_EQ(platform::readPackedPicture((dir / "b.pixels").string(), fs::file_size(png), error), nullptr);
  EXPECT_NE(error.find("another picture"), std::string::npos) << error;
  platform::DecodedPicture own = platform::decodePicture(png.string(), {});
  ASSERT_NE(own.surface, nullptr) << own.error;
  Surface fromPng(SDL_ConvertSurfaceFormat(own.surface, SDL_PIXELFORMAT_RGB24, 0), &SDL_FreeSurface);
  SDL_FreeSurface(own.surface);
  EXPECT_TRUE(holds(fromPng.get(), onDisk, 40, 30, 3));
}

// Every way a file can come short or damaged is an error from the reader and the PNG's own pixels
// from the decode, never a crash or another picture.
TEST_F(PackedPictures, ShortOrDamagedFilesAreErrorsAndTheDecodeReadsThePng) {
  std::vector<uint8_t> px = pattern(64, 48, 4, 3);
  const fs::path png = dir / "c.png", packed = dir / "c.pixels";
  ASSERT_EQ(IMG_SavePNG(surfaceOf(px, 64, 48, 4).get(), png.string().c_str()), 0) << IMG_GetError();
  std::string error;
  ASSERT_TRUE(platform::writePackedPicture(packed.string(), px.data(), 64, 48, 4, fs::file_size(png), error));
  const std::vector<uint8_t> good = bytesOf(packed);
  ASSERT_GT(good.size(), 60u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  auto cut = [&](size_t n) {
    return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
  };
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), {1, 2, 3, 4});
  const Case cases[] = {
      {"empty", {}},
      {"part of the header", cut(20)},
      {"the header alone", cut(40)},
      {"half", cut(good.size() / 2)},
      {"all but the last byte", cut(good.size() - 1)},
      {"bytes after its end", longer},
      {"another magic", with(0, 'X')},
      {"another version", with(8, 99)},
      {"no width", with(12, 0)},  // the low byte of 64
      {"a huge height", with(19, 0xff)},
      {"two channels", with(20, 2)},
      {"a byte of the pixels changed",
       with(good.size() / 2, static_cast<uint8_t>(good[good.size() / 2] ^ 0x10))},
      {"its checksum changed", with(33, static_cast<uint8_t>(good[33] ^ 1))},
  };
  for (const Case& c : cases) {
    writeBytes(packed, c.bytes);
    error.clear();
    Surface s(platform::readPackedPicture(packed.string(), fs::file_size(png), error), &SDL_FreeSurface);
    EXPECT_EQ(s, nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    platform::DecodedPicture d = platform::decodePicture(png.string(), {});
    ASSERT_NE(d.surface, nullptr) << c.what << ": " << d.error;
    EXPECT_TRUE(holds(d.surface, px, 64, 48, 4)) << c.what;
    SDL_FreeSurface(d.surface);
  }
  fs::remove(packed);
  EXPECT_EQ(platform::readPackedPicture(packed.string(), fs::file_size(png), error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
