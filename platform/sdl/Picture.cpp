/*
 * Turns picture files into pixels ready for upload, and works out how large an upload has to be.
 * decodePicture is the path for one file, in an order that matters: opacity decides which wanted
 * size counts, clear margins are cut before the shrink, and the test for a single colour looks at
 * the final pixels. decodePictures runs it over a list on several threads, each job written by one
 * of them. The size functions need no pixels, so they can be asked before a file is read.
 */
#include "platform/sdl/Picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/sdl/PackedPicture.h"
#include "platform/sdl/PngFile.h"

namespace platform {

namespace {

// Which source pixels (and how much of each) make up each pixel of a row shrunk from `from` to
// `to` pixels: a box as wide as one output pixel, with the pixels at its ends in part.
struct Taps {
  // Output pixel `o` reads `count[o]` source pixels from `first[o]` on. The weights of all output
  // pixels lie one after another, so a user has to step through them by the counts.
  std::vector<int> first, count;
  std::vector<float> weight;  // per output pixel, `count` weights that sum to 1
  explicit Taps(int from, int to) {
    double step = static_cast<double>(from) / to;
    first.resize(static_cast<size_t>(to));
    count.resize(static_cast<size_t>(to));
    for (int o = 0; o < to; ++o) {
      // From 5 to 2 pixels the step is 2.5. The first box, 0 to 2.5, takes pixels 0 to 2 with
      // weights 0.4, 0.4 and 0.2; the second takes 2 to 4 with 0.2, 0.4 and 0.4.
      double lo = o * step, hi = std::min<double>(from, (o + 1) * step);
      // The limits keep a rounding error from reaching past the last source pixel, and leave each
      // output pixel at least one.
      int i0 = std::min(from - 1, static_cast<int>(std::floor(lo)));
      int i1 = std::max(i0 + 1, std::min(from, static_cast<int>(std::ceil(hi))));
      first[static_cast<size_t>(o)] = i0;
      count[static_cast<size_t>(o)] = i1 - i0;
      for (int i = i0; i < i1; ++i)
        weight.push_back(static_cast<float>((std::min<double>(hi, i + 1) - std::max<double>(lo, i)) / step));
    }
  }
};

// Clamped to 0..255 and rounded half away from zero, as lround does, without its call: the
// fraction of a float below 256 is exact.
uint8_t toByte(float v) {
  // Written as a negation so that a NaN gives 0 too.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  // The value is below 255 here, so rounding up cannot pass a byte: 254.6 gives 255 and 254.4
  // gives 254.
  const int whole = static_cast<int>(v);
  return static_cast<uint8_t>(v - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

// The picture's packed pixels when they are there and made from it as it is now; null otherwise,
// and the PNG is read instead.
SDL_Surface* readPacked(const std::string& file) {
#ifdef __EMSCRIPTEN__
  (void)file;
  return nullptr;
#else
  const std::string packed = packedPictureFile(file);
  std::error_code ec;
  if (packed.empty() || !std::filesystem::exists(packed, ec)) return nullptr;
  const uintmax_t pngBytes = std::filesystem::file_size(file, ec);
  if (ec) return nullptr;
  // The reason for a refusal is dropped, because the caller goes on to the PNG, which reports its
  // own errors.
  std::string error;
  return readPackedPicture(packed, pngBytes, error);
#endif
}

}  // namespace

// The larger of the two directions counts: a 200x100 source drawn at 100x80 needs max(0.5, 0.8) =
// 0.8. Negative sizes count by their amount, an infinite share as full size, and an empty source
// needs nothing.
float neededShare(PixelSize source, float drawnW, float drawnH) {
  if (source.w <= 0 || source.h <= 0) return 0.0f;
  float share = std::max(std::fabs(drawnW) / static_cast<float>(source.w),
                         std::fabs(drawnH) / static_cast<float>(source.h));
  return std::isfinite(share) ? share : 1.0f;
}

PixelSize uploadSize(PixelSize source, float drawnW, float drawnH, PixelSize have) {
  if (source.w <= 0 || source.h <= 0) return {};
  float share = neededShare(source, drawnW, drawnH) * kUploadMargin;
  // A new upload is at least twice as wide as the present one, so a picture that grows slowly is
  // not uploaded at each step: with 100 of 1000 pixels there, the share is at least 0.2, thus 200.
  if (have.w > 0) share = std::max(share, 2.0f * static_cast<float>(have.w) / static_cast<float>(source.w));
  if (share >= 1.0f) return source;
  auto side = [&](int n) {
    return std::clamp(static_cast<int>(std::ceil(static_cast<float>(n) * share)), 1, n);
  };
  return {side(source.w), side(source.h)};
}

bool uploadServes(PixelSize have, PixelSize source, float drawnW, float drawnH) {
  if (have.w <= 0 || have.h <= 0) return false;
  // A full-size upload serves however large the picture is drawn, as there are no more pixels to
  // be had.
  if (have.w >= source.w && have.h >= source.h) return true;
  // Half a pixel of slack, so rounding in the size does not ask for an upload.
  float need = neededShare(source, drawnW, drawnH);
  // A side of 201 at a share of 0.5 needs 100.5, which an upload of 100 still serves.
  return have.w + 0.5f >= need * static_cast<float>(source.w) &&
         have.h + 0.5f >= need * static_cast<float>(source.h);
}

// False for other formats, even those without alpha, so the caller must settle these itself, as
// decodePicture does with `mayShowThrough`.
bool opaquePicture(SDL_Surface* surface) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x)
      if (row[x * 4 + 3] != 255) return false;
  }
  return true;
}

SDL_Rect visiblePart(SDL_Surface* surface) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32) return {0, 0, 0, 0};
  SDL_Rect whole{0, 0, surface->w, surface->h};
  // The box starts inside out, so x1 is still -1 at the end if no pixel had any alpha.
  int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row =
        static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return whole;  // nothing shows at all: kept as it is
  // One more pixel on each side, where the picture has it, leaves a rim beyond the outermost
  // visible pixels.
  x0 = std::max(0, x0 - 1);
  y0 = std::max(0, y0 - 1);
  x1 = std::min(surface->w - 1, x1 + 1);
  y1 = std::min(surface->h - 1, y1 + 1);
  SDL_Rect part{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  constexpr double kWorthCutting = 0.8;
  // In a 100x100 picture a part of 90x90 covers 8100 pixels, over the 8000 allowed, and the
  // picture stays whole; 80x90 is cut.
  if (static_cast<double>(part.w) * part.h > kWorthCutting * surface->w * surface->h) return whole;
  return part;
}

// Compares each pixel with the first one, alpha included, and stops at the first difference.
// `colour` is written only when the answer is true.
bool uniformPicture(SDL_Surface* surface, SDL_Color& colour) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32 || surface->w <= 0 || surface->h <= 0)
    return false;
  const auto* first = static_cast<const uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = first + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x)
      if (std::memcmp(row + x * 4, first, 4) != 0) return false;
  }
  colour = {first[0], first[1], first[2], first[3]};
  return true;
}

namespace {

// One source row shrunk across into `out`: per output pixel colour times coverage, coverage and
// plain colour (for pixels with none), or the colour alone for pictures without alpha.
void shrinkRow(const uint8_t* line, int bpp, const Taps& across, float* out) {
  const float* wx = across.weight.data();
  // shrinkPicture lays out its rows by the same count, so the two must agree.
  const int ch = bpp == 4 ? 7 : 3;
  const size_t w = across.first.size();
  for (size_t ox = 0; ox < w; ++ox) {
    const int n = across.count[ox];
    const uint8_t* p = line + static_cast<ptrdiff_t>(across.first[ox]) * bpp;
    float* r = out + ox * static_cast<size_t>(ch);
    if (bpp == 3) {
      float c0 = 0, c1 = 0, c2 = 0;
      for (int k = 0; k < n; ++k, p += 3) {
        c0 += wx[k] * p[0];
        c1 += wx[k] * p[1];
        c2 += wx[k] * p[2];
      }
      r[0] = c0;
      r[1] = c1;
      r[2] = c2;
    } else {
      float a[7] = {};
      for (int k = 0; k < n; ++k, p += 4) {
        // Weighting by alpha keeps the hidden colour of clear pixels out of the result. An opaque
        // white pixel and a clear black one in equal parts give 0.5 * 255 * 255 over 0.5 * 255,
        // still white rather than grey.
        float cover = wx[k] * p[3];
        a[0] += cover * p[0];
        a[1] += cover * p[1];
        a[2] += cover * p[2];
        a[3] += cover;
        a[4] += wx[k] * p[0];
        a[5] += wx[k] * p[1];
        a[6] += wx[k] * p[2];
      }
      std::copy(a, a + 7, r);
    }
    wx += n;
  }
}

}  // namespace

// Averages by area in two passes, each source row across and then the rows down, into a new RGBA32
// surface; the source is left as it is. It does not enlarge: a size above the source's in either
// direction gives null, as do other formats and a stop.
SDL_Surface* shrinkPicture(SDL_Surface* source, int w, int h, const std::atomic<bool>* stop) {
  if (!source || w <= 0 || h <= 0 || w > source->w || h > source->h) return nullptr;
  Uint32 format = source->format->format;
  if (format != SDL_PIXELFORMAT_RGBA32 && format != SDL_PIXELFORMAT_RGB24) return nullptr;
  const int bpp = format == SDL_PIXELFORMAT_RGB24 ? 3 : 4;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  Taps across(source->w, w), down(source->h, h);
  const int ch = bpp == 4 ? 7 : 3;
  const size_t width = static_cast<size_t>(w) * static_cast<size_t>(ch);
  // Neighbouring output rows share the source rows at their edges: each source row is shrunk
  // across once and kept in a slot of its own while the rows that need it are made.
  const int slots = *std::max_element(down.count.begin(), down.count.end());
  std::vector<float> rows(width * static_cast<size_t>(slots)), acc(width);
  std::vector<int> rowIn(static_cast<size_t>(slots), -1);
  size_t downAt = 0;
  for (int oy = 0; oy < h; ++oy) {
    // Asked once per output row, so a long shrink ends soon after the flag is set. The flag passes
    // no other data, so relaxed order is enough.
    if (stop && stop->load(std::memory_order_relaxed)) {
      SDL_FreeSurface(out);
      return nullptr;
    }
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int t = 0; t < down.count[static_cast<size_t>(oy)]; ++t) {
      const float wy = down.weight[downAt + static_cast<size_t>(t)];
      const int sy = down.first[static_cast<size_t>(oy)] + t;
      // An output row needs at most `slots` source rows in a run, so no two of them share a slot.
      // From 5 rows to 2 with three slots, the first output takes rows 0 to 2; the second finds
      // row 2 still in slot 2 and puts 3 and 4 in slots 0 and 1.
      const size_t slot = static_cast<size_t>(sy % slots);
      float* row = &rows[slot * width];
      if (rowIn[slot] != sy) {
        shrinkRow(static_cast<const uint8_t*>(source->pixels) + static_cast<ptrdiff_t>(sy) * source->pitch,
                  bpp, across, row);
        rowIn[slot] = sy;
      }
      for (size_t i = 0; i < width; ++i) acc[i] += wy * row[i];
    }
    downAt += static_cast<size_t>(down.count[static_cast<size_t>(oy)]);
    auto* dst = static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(oy) * out->pitch;
    for (int ox = 0; ox < w; ++ox, dst += 4) {
      const float* a = &acc[static_cast<size_t>(ox) * static_cast<size_t>(ch)];
      if (bpp == 3) {
        for (int c = 0; c < 3; ++c) dst[c] = toByte(a[c]);
        dst[3] = 255;
      } else {
        // Dividing by the coverage gives straight colour again. Where there is none that would
        // divide by zero, so the plain average stands in for the hidden colour.
        if (a[3] > 0.0f) {
          for (int c = 0; c < 3; ++c) dst[c] = toByte(a[c] / a[3]);
        } else {
          for (int c = 0; c < 3; ++c) dst[c] = toByte(a[4 + c]);
        }
        dst[3] = toByte(a[3]);
      }
    }
  }
  return out;
}

// The drawn size in whole pixels: 99.6x50.2 gives 100x50. Empty when turned, not finite, or
// rounded to nothing in either direction.
PixelSize oneToOneSize(bool turned, float drawnW, float drawnH) {
  if (turned || !std::isfinite(drawnW) || !std::isfinite(drawnH)) return {};
  PixelSize s{static_cast<int>(std::lround(std::fabs(drawnW))),
              static_cast<int>(std::lround(std::fabs(drawnH)))};
  return s.w > 0 && s.h > 0 ? s : PixelSize{};
}

// `d.surface` is set only at the end; the returns after loading free the pixels held and leave the
// reason in `d.error`. An empty `want` means full size.
DecodedPicture decodePicture(const std::string& file, PixelSize want, PixelSize opaqueWant,
                             const std::atomic<bool>* stop) {
  DecodedPicture d;
  auto givenUp = [&](SDL_Surface* held) {
    if (!stop || !stop->load()) return false;
    SDL_FreeSurface(held);
    d.error = "given up";
    return true;
  };
  SDL_Surface* loaded = readPacked(file);
  if (!loaded) loaded = readPng(file, d.error);
  if (!loaded) return d;
  if (givenUp(loaded)) return d;
  d.source = {loaded->w, loaded->h};
  // Alpha, a colour key or a palette can each make pixels clear. This must be asked before the
  // conversion below, which frees `loaded` and gives every picture an alpha channel.
  bool mayShowThrough = loaded->format->Amask != 0 || SDL_HasColorKey(loaded) || loaded->format->palette;
  bool shrink = want.w > 0 && want.h > 0 && (want.w < loaded->w || want.h < loaded->h);
  SDL_Surface* pixels = loaded;
  // Pictures without alpha are shrunk straight from their three bytes a pixel: a background
  // is never held at its full size with four.
  if (loaded->format->format != SDL_PIXELFORMAT_RGBA32 &&
      !(shrink && loaded->format->format == SDL_PIXELFORMAT_RGB24 && !mayShowThrough)) {
    pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!pixels) {
      d.error = SDL_GetError();
      return d;
    }
  }
  // Pixels still in RGB24 come here with `mayShowThrough` false, so opaquePicture, which refuses
  // that format, is not asked about them.
  d.opaque = !mayShowThrough || opaquePicture(pixels);
  if (d.opaque && opaqueWant.w > 0 && opaqueWant.h > 0 && opaqueWant.w <= d.source.w &&
      opaqueWant.h <= d.source.h) {
    want = opaqueWant;
    shrink = want.w < d.source.w || want.h < d.source.h;
  }
  if (!d.opaque && pixels->format->format == SDL_PIXELFORMAT_RGBA32) {
    SDL_Rect part = visiblePart(pixels);
    if (part.w > 0 && (part.w < pixels->w || part.h < pixels->h)) {
      SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, SDL_PIXELFORMAT_RGBA32);
      // Failing to create the cut surface is no error: the picture goes on whole.
      if (cut) {
        for (int y = 0; y < part.h; ++y)
          std::memcpy(static_cast<uint8_t*>(cut->pixels) + static_cast<ptrdiff_t>(y) * cut->pitch,
                      static_cast<const uint8_t*>(pixels->pixels) +
                          static_cast<ptrdiff_t>(y + part.y) * pixels->pitch +
                          static_cast<ptrdiff_t>(part.x) * 4,
                      static_cast<size_t>(part.w) * 4);
        const float w = static_cast<float>(d.source.w), h = static_cast<float>(d.source.h);
        // Kept as shares of the whole, so the place holds at any scale: columns 100 to 300 of 400
        // give 0.25 and 0.75.
        d.part = {static_cast<float>(part.x) / w, static_cast<float>(part.y) / h,
                  static_cast<float>(part.x + part.w) / w, static_cast<float>(part.y + part.h) / h};
        SDL_FreeSurface(pixels);
        pixels = cut;
      }
    }
  }
  // The size of the whole picture at the chosen scale, even when only a part of it is kept.
  d.size = shrink ? PixelSize{std::min(want.w, d.source.w), std::min(want.h, d.source.h)} : d.source;
  if (!d.part.whole()) {
    // The part at the scale the whole is wanted at.
    auto side = [](int whole, float share, int have) {
      return std::clamp(static_cast<int>(std::ceil(static_cast<float>(whole) * share)), 1, have);
    };
    // With the whole wanted 100 wide and a part from 0.25 to 0.75, the part becomes 50 wide, and
    // no wider than the pixels held.
    want = {side(d.size.w, d.part.x1 - d.part.x0, pixels->w),
            side(d.size.h, d.part.y1 - d.part.y0, pixels->h)};
    shrink = want.w < pixels->w || want.h < pixels->h;
  }
  if (givenUp(pixels)) return d;
  if (shrink) {
    // `want` may be smaller in one direction and larger in the other, and shrinkPicture refuses to
    // enlarge: 50x300 wanted from 100x200 becomes 50x200.
    SDL_Surface* small =
        shrinkPicture(pixels, std::min(want.w, pixels->w), std::min(want.h, pixels->h), stop);
    SDL_FreeSurface(pixels);
    if (!small) {
      d.error = stop && stop->load() ? "given up" : SDL_GetError();
      return d;
    }
    pixels = small;
  }
  d.uniform = uniformPicture(pixels, d.colour);
  d.surface = pixels;
  return d;
}

// Returns when all helpers are done. After a stop, jobs not yet taken stay undecoded. `decoded`
// means tried rather than succeeded, since it is set after a failure too.
void decodePictures(std::vector<PictureJob>& jobs, size_t threads, const std::atomic<bool>* stop) {
  std::vector<size_t> todo;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (!jobs[i].decoded) todo.push_back(i);
  // The largest first: the batch is done when its longest picture is, so that one starts at once.
  auto pixels = [&](size_t i) {
    const PixelSize& s = jobs[i].source;
    // Multiplied in 64 bits, as 50000 * 50000 would pass the range of an int.
    return static_cast<int64_t>(s.w) * s.h;
  };
  std::stable_sort(todo.begin(), todo.end(), [&](size_t a, size_t b) { return pixels(a) > pixels(b); });
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add gives each place in the list to one thread, so the jobs need no lock, as long as
    // the vector is not resized meanwhile.
    for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
      if (stop && stop->load()) return;
      PictureJob& job = jobs[todo[i]];
      job.picture = decodePicture(job.file, job.want, job.opaqueWant, stop);
      job.decoded = true;
    }
  };
  // No more threads than pictures, and at most eight: three pictures and 16 threads start three,
  // and 0 threads count as one.
  size_t helpers = std::min<size_t>({todo.size(), std::max<size_t>(threads, 1), 8});
  if (helpers <= 1) return work();  // one picture, or no threads (a browser page): no helper
  std::vector<std::thread> pool;
  for (size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

}  // namespace platform
