/*
 * Moves pixels between SDL surfaces, PNG files, packed files and Canvas, and draws SVG clip art
 * through an external program. savePacked works from a PNG already on disk, so savePng has to come
 * first. Clip art goes the other way: clipartFile turns a recipe's path into a library file,
 * rasteriseSvg lets rsvg-convert write a temporary PNG, and loadPng and canvasFromSurface turn
 * that into a Canvas. A bad or missing clip art path throws RecipeError, while failures of SDL or
 * the program throw std::runtime_error.
 */
#include "tools/asset_gen/Raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/sdl/PackedPicture.h"
#include "tools/asset_gen/Params.h"
#include "tools/asset_gen/Process.h"

namespace fs = std::filesystem;

namespace assetgen {

Canvas canvasFromSurface(SDL_Surface* s) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  // Freed before the result is checked, so the caller has lost the surface even when this throws.
  SDL_FreeSurface(s);
  if (!c) throw std::runtime_error(std::string("surface conversion failed: ") + SDL_GetError());
  Canvas out(c->w, c->h);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y) {
    // Rows are found by pitch, which may be larger than 4 * w.
    const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + size_t(y) * size_t(c->pitch);
    for (int x = 0; x < c->w; ++x) {
      float a = float(row[x * 4 + 3]) / 255.0f;
      float* p = out.at(x, y);
      // The canvas holds colours multiplied by their alpha: red 255 at alpha 128 is stored as
      // about 0.5.
      p[0] = float(row[x * 4]) / 255.0f * a;
      p[1] = float(row[x * 4 + 1]) / 255.0f * a;
      p[2] = float(row[x * 4 + 2]) / 255.0f * a;
      p[3] = a;
    }
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return out;
}

Canvas loadPng(const fs::path& file) {
  SDL_Surface* s = IMG_Load(file.string().c_str());
  if (!s) throw std::runtime_error("cannot read " + file.string() + ": " + IMG_GetError());
  return canvasFromSurface(s);
}

void savePng(const fs::path& target, const Picture& pic) {
  const Canvas& c = pic.canvas;
  // The surface below uses this memory without copying it, so the vector must outlive the surface.
  std::vector<uint8_t> bytes = c.toBytes(pic.opaque);
  int ch = pic.opaque ? 3 : 4;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), c.width(), c.height(), ch * 8, c.width() * ch,
                                         pic.opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
  if (!s) throw std::runtime_error(std::string("SDL surface: ") + SDL_GetError());
  fs::create_directories(target.parent_path());
  // The temporary file lies beside the target, so the rename stays within one folder. A failed
  // write throws before it and leaves an earlier target as it was.
  fs::path tmp = target;
  tmp += ".part";
  int rc = IMG_SavePNG(s, tmp.string().c_str());
  SDL_FreeSurface(s);
  if (rc != 0) throw std::runtime_error("cannot write " + tmp.string() + ": " + IMG_GetError());
  fs::rename(tmp, target);
}

void savePacked(const fs::path& png, const fs::path& target) {
  // Read back from the PNG, so that the packed pixels are the ones the game would decode.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(IMG_Load(png.string().c_str()),
                                                             &SDL_FreeSurface);
  if (!s) throw std::runtime_error("cannot read " + png.string() + ": " + IMG_GetError());
  Uint32 format = s->format->format;
  // Palette, grey and other layouts are converted, as the copy below handles only these two.
  if (format != SDL_PIXELFORMAT_RGB24 && format != SDL_PIXELFORMAT_RGBA32) {
    s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!s) throw std::runtime_error(std::string("surface conversion failed: ") + SDL_GetError());
    format = SDL_PIXELFORMAT_RGBA32;
  }
  const int channels = format == SDL_PIXELFORMAT_RGB24 ? 3 : 4;
  const size_t row = static_cast<size_t>(s->w) * static_cast<size_t>(channels);
  std::vector<uint8_t> pixels(row * static_cast<size_t>(s->h));
  // Copying row by row drops the padding that pitch may include.
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&pixels[row * static_cast<size_t>(y)],
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch, row);
  std::string error;
  if (!platform::writePackedPicture(target.string(), pixels.data(), s->w, s->h, channels, fs::file_size(png),
                                    error))
    throw std::runtime_error(error);
}

fs::path clipartRoot() { return "/usr/share/openclipart/svg"; }

fs::path clipartFile(const std::string& relative) {
  fs::path rel(relative);
  if (relative.empty() || rel.is_absolute() || rel.extension() != ".svg")
    throw RecipeError("field 'svg' must be a relative path to an .svg file of the clip art library");
  // Whole segments are compared, so a name such as "a..b.svg" passes.
  for (const auto& part : rel)
    if (part == ".." || part == ".") throw RecipeError("field 'svg' must not hold '.' or '..' segments");
  fs::path file = clipartRoot() / rel;
  if (!fs::is_regular_file(file))
    throw RecipeError("clip art " + file.string() + " is missing: install openclipart-svg (scripts/setup)");
  return file;
}

Canvas rasteriseSvg(const fs::path& svg, int pixels, const fs::path& tmpDir) {
  // The name is fixed, so calls running at the same time need a tmpDir each.
  fs::path png = tmpDir / "clipart.png";
  std::string side = std::to_string(pixels);
  RunOutcome r = runProgram(
      {"rsvg-convert", "--keep-aspect-ratio", "-w", side, "-h", side, "-o", png.string(), svg.string()},
      std::chrono::seconds(30));
  if (r == RunOutcome::NotFound)
    throw std::runtime_error("rsvg-convert is not installed: clip art needs librsvg2-bin (scripts/setup)");
  if (r != RunOutcome::Ok) throw std::runtime_error("rsvg-convert could not draw " + svg.string());
  Canvas drawing = loadPng(png);
  std::error_code ec;
  // With an error code a failed removal does not throw, and the finished drawing is still
  // returned.
  fs::remove(png, ec);
  return drawing;
}

}  // namespace assetgen
