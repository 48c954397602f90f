/*
 * Copies the renderer's output into an RGBA surface and writes that surface out as a PNG. Reading
 * needs the renderer, while writing touches only the surface, so saveScreenshot runs both at once
 * and a caller may also put them apart. A failure comes back as null or false with its reason in
 * the error string.
 */
#include "platform/sdl/Screenshot.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/sdl/PngFile.h"

namespace platform {

SDL_Surface* readScreenshot(SDL_Renderer* renderer, std::string& error) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    error = std::string("no picture to save: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
  if (!shot) {
    error = SDL_GetError();
    return nullptr;
  }
  // A null rectangle turns clipping off. It is not put back, so code that draws afterwards has to
  // set its own clip again.
  SDL_RenderSetClipRect(renderer, nullptr);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0) {
    error = std::string("cannot read the window: ") + SDL_GetError();
    return nullptr;
  }
  return shot.release();
}

bool writeScreenshot(SDL_Surface* shot, const std::string& file, std::string& error) {
  // The window has no see-through parts; a driver that leaves alpha at 0 must not make the PNG blank.
  auto* px = static_cast<Uint8*>(shot->pixels);
  // RGBA32 means the bytes lie as R, G, B, A on either endianness, so alpha is byte 3 of each
  // 4-byte pixel: at x = 2 that is offset 11 in the row. Rows step by pitch, which may be more
  // than w * 4.
  for (int y = 0; y < shot->h; ++y)
    for (int x = 0; x < shot->w; ++x) px[y * shot->pitch + x * 4 + 3] = 255;
  std::error_code ec;
  auto parent = std::filesystem::path(file).parent_path();
  // The error code only keeps this call from throwing; the outcome rests on writePng.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string why;
  if (!writePng(shot, file, why)) {
    error = "cannot write " + file + ": " + why;
    return false;
  }
  return true;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::string& file, std::string& error) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(readScreenshot(renderer, error),
                                                                &SDL_FreeSurface);
  // A null shot stops here with the reason readScreenshot left in error.
  return shot && writeScreenshot(shot.get(), file, error);
}

std::string screenshotFileName(const std::string& folder) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path dir(folder.empty() ? "." : folder);
  std::string base = std::string("screenshot-") + stamp;
  std::filesystem::path p = dir / (base + ".png");
  // With the plain name and -2 taken, this ends at -3. The name is found free but not reserved, as
  // no file is created here.
  for (int n = 2; std::filesystem::exists(p); ++n) p = dir / (base + "-" + std::to_string(n) + ".png");
  return p.string();
}

}  // namespace platform
