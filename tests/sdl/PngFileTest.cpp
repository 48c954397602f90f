// PNG files read and written without SDL_image: every layout a PNG file can have comes out as
// the RGB24 or RGBA32 pixels it holds, the game's own pictures exactly as SDL_image reads them,
// screenshots byte for byte as SDL_image writes them, and broken files as errors.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/PngFile.h"

namespace {

namespace fs = std::filesystem;
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
using Rgba = std::array<int, 4>;

// Reads the bytes in memory order, so it suits only RGB24 and RGBA32, where red comes first on
// every platform. Rows are stepped by pitch, which counts bytes and may include padding: with
// three-byte pixels and a pitch of 8, pixel (1,1) starts at byte 11. Three-byte pixels get alpha
// 255, so one expected value type serves both formats. Nothing checks x and y, so callers check
// the size first.
Rgba pixel(SDL_Surface* s, int x, int y) {
  const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  return s->format->BytesPerPixel == 4 ? Rgba{p[0], p[1], p[2], p[3]} : Rgba{p[0], p[1], p[2], 255};
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, so
// callers first assert that the writing succeeded.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of any PNG layout, written by libpng from rows of samples as the layout stores them.
struct Layout {
  const char* name;
  // The libpng constants for colour type and interlacing; depth counts bits per sample, or per
  // index for a palette.
  int colour, depth, interlace;
  std::vector<png_color> palette;
  // One alpha per palette entry from the first on. It may be shorter than the palette, and the
  // entries left over are opaque: {0, 100} with four colours leaves entries 2 and 3 at 255.
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette
  // Looked at only when paletteAlpha is empty. The default lets most cases leave it out.
  bool transparentValue = false;       // tRNS of grey or RGB: sample value 0 is see-through
};

// Returns void because ASSERT_NE needs that, and a failure there leaves only this function, not
// the calling test. The rows must number h and each hold enough packed bytes for w pixels, since
// libpng reads them through bare pointers.
void writeLayout(const fs::path& file, const Layout& l, int w, int h,
                 const std::vector<std::vector<png_byte>>& rows) {
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), l.depth, l.colour,
               l.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!l.palette.empty()) png_set_PLTE(png, info, l.palette.data(), static_cast<int>(l.palette.size()));
  png_color_16 zero{};
  if (!l.paletteAlpha.empty())
    png_set_tRNS(png, info, l.paletteAlpha.data(), static_cast<int>(l.paletteAlpha.size()), nullptr);
  else if (l.transparentValue)
    png_set_tRNS(png, info, nullptr, 0, &zero);
  // Writes the header, palette and transparency set so far, so all of them have to be set before
  // this call.
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // The pointers only borrow the rows. The cast is needed because libpng's row type is not const,
  // though writing just reads them.
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  // Takes whole rows even for an interlaced file: libpng splits them into the Adam7 passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

class PngFiles : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folder, which
  // TearDown deletes whole.
  fs::path dir = fs::temp_directory_path() / ("vantry-png-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PngFiles, EveryLayoutComesOutAsTheEightBitPixelsItHolds) {
  // Two pixels a row, two rows: per layout the rows as stored and the pixels they stand for.
  const std::vector<png_color> four = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {9, 8, 7}};
  struct Case {
    Layout layout;
    // Packed as in the file. Samples below eight bits fill a byte from the top: 0b00010000 holds
    // the two-bit greys 0 and 1, which spread to 0 and 85. Sixteen-bit samples put the high byte
    // first, and the low one is dropped, not rounded: 7, 255 must give 7, where scaling to the
    // nearest would give 8.
    std::vector<std::vector<png_byte>> rows;
    std::array<Rgba, 4> want;  // (0,0), (1,0), (0,1), (1,1)
    // Whether the file has an alpha channel or a tRNS chunk; it decides which of the two surface
    // formats is expected.
    bool alpha;
  } cases[] = {
      {{"rgb8", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, {}, {}},
       {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
       {Rgba{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
       false},
      {{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, {}, {}},
       {{1, 2, 3, 0, 5, 6, 7, 128}, {9, 10, 11, 255, 13, 14, 15, 1}},
       {Rgba{1, 2, 3, 0}, {5, 6, 7, 128}, {9, 10, 11, 255}, {13, 14, 15, 1}},
       true},
      {{"rgb16: the high byte", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {}, {}},
       {{1, 99, 2, 99, 3, 99, 4, 0, 5, 0, 6, 0}, {7, 255, 8, 255, 9, 255, 10, 1, 11, 1, 12, 1}},
       {Rgba{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
       false},
      {{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, {}, {}},
       {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0},
        {9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0}},
       {Rgba{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
       true},
      {{"grey8", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {}, {}},
       {{0, 77}, {200, 255}},
       {Rgba{0, 0, 0, 255}, {77, 77, 77, 255}, {200, 200, 200, 255}, {255, 255, 255, 255}},
       false},
      {{"grey2: spread over the byte", PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, {}, {}},
       {{0b00010000}, {0b10110000}},
       {Rgba{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}},
       false},
      {{"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {}, {}},
       {{10, 0, 20, 255}, {30, 128, 40, 7}},
       {Rgba{10, 10, 10, 0}, {20, 20, 20, 255}, {30, 30, 30, 128}, {40, 40, 40, 7}},
       true},
      {{"grey with a see-through value", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {}, {}, true},
       {{0, 1}, {2, 0}},
       {Rgba{0, 0, 0, 0}, {1, 1, 1, 255}, {2, 2, 2, 255}, {0, 0, 0, 0}},
       true},
      {{"palette8", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, four, {}},
       {{0, 1}, {2, 3}},
       {Rgba{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {9, 8, 7, 255}},
       false},
      {{"palette4 with alpha", PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_NONE, four, {0, 100}},
       {{0x01}, {0x23}},
       {Rgba{200, 0, 0, 0}, {0, 200, 0, 100}, {0, 0, 200, 255}, {9, 8, 7, 255}},
       true},
      {{"rgb8 interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, {}, {}},
       {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
       {Rgba{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.name);
    fs::path file = dir / "layout.png";
    writeLayout(file, c.layout, 2, 2, c.rows);
    std::string error;
    Surface s(platform::readPng(file.string(), error), &SDL_FreeSurface);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->format->format, c.alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    // Fatal, as pixel() below would read outside a smaller surface.
    ASSERT_EQ(s->w, 2);
    ASSERT_EQ(s->h, 2);
    EXPECT_EQ(pixel(s.get(), 0, 0), c.want[0]);
    EXPECT_EQ(pixel(s.get(), 1, 0), c.want[1]);
    EXPECT_EQ(pixel(s.get(), 0, 1), c.want[2]);
    EXPECT_EQ(pixel(s.get(), 1, 1), c.want[3]);
  }
}

// The game's pictures are what the window draws: they must come out exactly as before.
TEST_F(PngFiles, TheGamesPicturesComeOutAsSdlImageReadsThem) {
  const fs::path sprites = fs::path(VANTRY_BINARY_DIR) / "assets" / "Sprites";
  if (!fs::exists(sprites)) GTEST_SKIP() << "no generated pictures in this build";
  // Up to three pictures of each format are compared, which bounds the time however many there
  // are.
  int rgb = 0, rgba = 0;
  for (const auto& entry : fs::recursive_directory_iterator(sprites)) {
    if (entry.path().extension() != ".png" || (rgb >= 3 && rgba >= 3)) continue;
    const std::string file = entry.path().string();
    Surface theirs(IMG_Load(file.c_str()), &SDL_FreeSurface);
    ASSERT_NE(theirs, nullptr) << file << ": " << IMG_GetError();
    // A reference to the counter for this picture's format, so the limit and the increment below
    // act on the right one. The format is known only once the picture is loaded, hence the second
    // check after the one on both counters.
    int& seen = theirs->format->format == SDL_PIXELFORMAT_RGB24 ? rgb : rgba;
    if (seen >= 3) continue;
    ++seen;
    std::string error;
    Surface ours(platform::readPng(file, error), &SDL_FreeSurface);
    ASSERT_NE(ours, nullptr) << file << ": " << error;
    ASSERT_EQ(ours->format->format, theirs->format->format) << file;
    ASSERT_EQ(ours->w, theirs->w);
    ASSERT_EQ(ours->h, theirs->h);
    // The bytes of a row that hold pixels. Rows are compared one at a time over this length
    // because padding up to the pitch has no defined content and the two pitches may differ.
    const size_t row = static_cast<size_t>(ours->w) * ours->format->BytesPerPixel;
    for (int y = 0; y < ours->h; ++y)
      ASSERT_EQ(0, std::memcmp(static_cast<Uint8*>(ours->pixels) + y * ours->pitch,
                               static_cast<Uint8*>(theirs->pixels) + y * theirs->pitch, row))
          << file << " row " << y;
  }
  // Catches a folder that exists but holds no PNG file, where the loop would pass without checking
  // anything.
  EXPECT_GT(rgb + rgba, 0) << "no pictures compared";
}

TEST_F(PngFiles, BrokenOrMissingFilesAreErrors) {
  Surface good(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
  // The unsigned product wraps and scatters the values, so the pixels compress badly and take up
  // most of the file. Indexing straight through works because 64 four-byte pixels leave no padding
  // in a row.
  for (int i = 0; i < 64 * 64; ++i)
    static_cast<Uint32*>(good->pixels)[i] = static_cast<Uint32>(i * 2654435761u);
  const fs::path whole = dir / "whole.png";
  std::string error;
  ASSERT_TRUE(platform::writePng(good.get(), whole.string(), error)) << error;
  const std::string bytes = bytesOf(whole);
  // The temporary stream closes at the end of its statement, so the content is on disk before the
  // path is returned.
  auto variant = [&](const std::string& name, const std::string& content) {
    fs::path f = dir / name;
    std::ofstream(f, std::ios::binary) << content;
    return f.string();
  };
  std::string flipped = bytes;
  // One bit changes and the length stays the same, so the reader has to notice the damage from the
  // content.
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x40);  // inside the pixels
  // The 40 bytes of the header case are the 8-byte signature, the 25-byte IHDR chunk and 7 bytes
  // of the next chunk, which ends before its length and type are complete.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing", (dir / "missing.png").string()},
      {"empty", variant("empty.png", "")},
      {"not a PNG file", variant("text.png", "just some words, not a picture at all")},
      {"cut after the header", variant("header.png", bytes.substr(0, 40))},
      {"cut in the pixels", variant("half.png", bytes.substr(0, bytes.size() / 2))},
      {"a damaged byte", variant("flipped.png", flipped)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise a message left by the case before would satisfy the check below.
    error.clear();
    EXPECT_EQ(platform::readPng(c.file, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(PngFiles, WrittenAsSdlImageWritesThemAndReadBackTheSame) {
  // ARGB8888 stores its channels in another order than the file does, so the writer has to convert
  // it; it reads back as RGBA32.
  for (Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 32, format), &SDL_FreeSurface);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 200));
    // Covers x 3 to 12 and y 4 to 8, so of the pixels checked below (5,6) lies inside and (0,0) in
    // the background. SDL_FillRect stores the alpha as given, without blending.
    SDL_Rect spot{3, 4, 10, 5};
    SDL_FillRect(s.get(), &spot, SDL_MapRGBA(s->format, 250, 100, 25, 140));
    const fs::path ours = dir / "ours.png", theirs = dir / "theirs.png";
    std::string error;
    ASSERT_TRUE(platform::writePng(s.get(), ours.string(), error)) << error;
    ASSERT_EQ(IMG_SavePNG(s.get(), theirs.c_str()), 0) << IMG_GetError();
    EXPECT_EQ(bytesOf(ours), bytesOf(theirs));

    Surface back(platform::readPng(ours.string(), error), &SDL_FreeSurface);
    ASSERT_NE(back, nullptr) << error;
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(format);
    EXPECT_EQ(back->format->format, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    EXPECT_EQ(pixel(back.get(), 5, 6), (Rgba{250, 100, 25, alpha ? 140 : 255}));
    EXPECT_EQ(pixel(back.get(), 0, 0), (Rgba{10, 20, 30, alpha ? 200 : 255}));
  }
}

TEST_F(PngFiles, AFileThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
  std::string error;
  EXPECT_FALSE(platform::writePng(s.get(), (dir / "no" / "such" / "folder.png").string(), error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // No surface has to be refused before the file is created, as the check for none.png shows.
  EXPECT_FALSE(platform::writePng(nullptr, (dir / "none.png").string(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir / "none.png"));
  // A Linux device that opens normally but fails each write as if the disk were full; systems
  // without it skip this part.
  if (fs::exists("/dev/full")) {
    // Only the closing finds the disk full: that is a failure too, not a saved screenshot.
    error.clear();
    EXPECT_FALSE(platform::writePng(s.get(), "/dev/full", error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
