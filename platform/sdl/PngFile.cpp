/*
 * Turns PNG files into SDL surfaces and surfaces back into PNG files, through SDL_image in a
 * browser build and libpng elsewhere. With libpng a read goes in two steps: the header first,
 * since the surface can be allocated only once size and channel count are known, then the rows,
 * decoded straight into its pixels. A libpng error leaves its text in a PngFailure and makes the
 * running step return false; the public function then hands that text out through `error`. Local
 * guard objects release the libpng state on every return.
 */
#include "platform/sdl/PngFile.h"

#ifdef __EMSCRIPTEN__
#include <SDL_image.h>
#else
#include <png.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
// The browser's SDL_image decodes PNG on its own, without libpng.
SDL_Surface* readPng(const std::string& file, std::string& error) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) error = IMG_GetError();
  return s;
}

bool writePng(SDL_Surface* surface, const std::string& file, std::string& error) {
  // SDL_image returns 0 for success, the reverse of the bool given back here.
  if (IMG_SavePNG(surface, file.c_str()) == 0) return true;
  error = IMG_GetError();
  return false;
}
#else
namespace {

// libpng reports a failure by a long jump back to the step that began it; the steps below hold
// nothing that needs destroying, so the jump skips no destructor.
struct PngFailure {
  char message[256] = "";
};

// libpng requires that its error handler never returns, hence the jump. The text is copied first,
// cut to 255 characters if longer, so it outlives the libpng call that raised it.
void onError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // a file it can still read is read

// libpng keeps the address of `failure`, so the object must stay where it was built and cannot be
// copied. `info` stays null when either allocation fails, so testing it alone covers both.
struct Reading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngFailure failure;
  Reading() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~Reading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

struct Header {
  png_uint_32 w = 0, h = 0;
  int channels = 0;
};

// The jump target is valid only while the function that called setjmp is still running, so each
// step sets its own before its first libpng call.
bool readHeader(Reading& r, FILE* in, Header& out) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, in);
  // readPng has already consumed the 8 signature bytes; without this libpng would look for them
  // again at the current position and fail.
  png_set_sig_bytes(r.png, 8);
  png_read_info(r.png, r.info);
  int depth = 0, colour = 0;
  png_get_IHDR(r.png, r.info, &out.w, &out.h, &depth, &colour, nullptr, nullptr, nullptr);
  // Eight bits a channel, RGB or RGBA, whatever the file holds.
  png_set_strip_16(r.png);
  png_set_packing(r.png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  // Transparency kept outside the pixels becomes a full alpha channel: a grey file with one
  // transparent shade goes from 1 channel to 2 here, and to 4 with the grey step below.
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
  png_set_interlace_handling(r.png);
  // Applies the conversions requested above to `info`, so the channel count read next describes
  // the decoded rows and not the file.
  png_read_update_info(r.png, r.info);
  out.channels = png_get_channels(r.png, r.info);
  return true;
}

// `rows` needs one pointer for each image row, each with room for a decoded row. The caller owns
// the array, so a jump out of here leaves it intact.
bool readRows(Reading& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  // What follows the pixels (comments, a time) is of no use here and not read.
  png_read_image(r.png, rows);
  return true;
}

struct Writing {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngFailure failure;
  Writing() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~Writing() { png_destroy_write_struct(&png, info ? &info : nullptr); }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

bool writeRows(Writing& w, FILE* out, SDL_Surface* s, int colour) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, out);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(s->w), static_cast<png_uint_32>(s->h), 8, colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  for (int y = 0; y < s->h; ++y)
    png_write_row(w.png, static_cast<png_const_bytep>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
  png_write_end(w.png, nullptr);
  return true;
}

// Call it straight after the failed call, before anything else can change errno.
std::string lastSystemError() { return std::error_code(errno, std::generic_category()).message(); }

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

}  // namespace

SDL_Surface* readPng(const std::string& file, std::string& error) {
  File in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) {
    error = lastSystemError();
    return nullptr;
  }
  png_byte signature[8];
  // A file shorter than 8 bytes gets the same answer as one with a wrong signature.
  if (std::fread(signature, 1, sizeof signature, in.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    error = "not a PNG file";
    return nullptr;
  }
  Reading r;
  if (!r.info) {
    error = "out of memory";
    return nullptr;
  }
  Header h;
  if (!readHeader(r, in.get(), h)) {
    error = r.failure.message;
    return nullptr;
  }
  if ((h.channels != 3 && h.channels != 4) || h.w > INT_MAX || h.h > INT_MAX) {
    error = "unsupported PNG layout";
    return nullptr;
  }
  SDL_Surface* out =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(h.w), static_cast<int>(h.h), h.channels * 8,
                                     h.channels == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
  if (!out) {
    error = SDL_GetError();
    return nullptr;
  }
  std::vector<png_bytep> rows(h.h);
  // Rows are spaced by `pitch`, which can exceed the pixel bytes: SDL pads a 5-pixel RGB24 row
  // from 15 bytes to 16.
  for (png_uint_32 y = 0; y < h.h; ++y)
    rows[y] = static_cast<png_bytep>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch;
  // No guard owns the surface, so a failed decode must free it here; on success it passes to the
  // caller.
  if (!readRows(r, rows.data())) {
    SDL_FreeSurface(out);
    error = r.failure.message;
    return nullptr;
  }
  return out;
}

bool writePng(SDL_Surface* surface, const std::string& file, std::string& error) {
  if (!surface) {
    error = "no picture";
    return false;
  }
  // Written as SDL_image writes them, so that a screenshot keeps its bytes.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> converted(nullptr, &SDL_FreeSurface);
  SDL_Surface* source = surface;
  const Uint32 f = surface->format->format;
  if (f != SDL_PIXELFORMAT_RGB24 && f != SDL_PIXELFORMAT_RGBA32) {
    // An indexed format does not count as having alpha in SDL's test, though its palette entries
    // can carry it, so a palette selects RGBA too.
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(f) || surface->format->palette;
    converted.reset(
        SDL_ConvertSurfaceFormat(surface, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, 0));
    if (!converted) {
      error = SDL_GetError();
      return false;
    }
    source = converted.get();
  }
  // Opening empties an existing file, so it waits until the conversion has succeeded.
  File out(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!out) {
    error = lastSystemError();
    return false;
  }
  Writing w;
  if (!w.info) {
    error = "out of memory";
    return false;
  }
  // Only two formats can reach this point, so whatever is not RGB24 has 4 bytes a pixel, as RGBA
  // rows need.
  const int colour =
      source->format->format == SDL_PIXELFORMAT_RGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  if (!writeRows(w, out.get(), source, colour)) {
    error = w.failure.message;
    return false;
  }
  // Written only once it is all on its way to the disk.
  if (std::fclose(out.release()) != 0) {
    error = lastSystemError();
    return false;
  }
  return true;
}
#endif

}  // namespace platform
