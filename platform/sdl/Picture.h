#pragma once
// Pictures as the window keeps them: decoded, shrunk to the size they are drawn at on this
// display, and marked when they have no see-through pixels (those draw without blending).
#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

namespace platform {

struct PixelSize {
  int w = 0, h = 0;
  bool operator==(const PixelSize&) const = default;
};

// Headroom over the size a picture is drawn at, for effects that scale it up for a moment.
constexpr float kUploadMargin = 1.25f;

// The share of its own size a picture of `source` pixels is needed at, for a draw that spans
// `drawnW` x `drawnH` screen pixels; 1 or more means every pixel of it shows.
float neededShare(PixelSize source, float drawnW, float drawnH);

// The size to upload a picture of `source` pixels at, for a draw of `drawnW` x `drawnH` screen
// pixels: that share with the margin, the picture's shape kept, never above its own size nor
// below one pixel. A picture already uploaded at `have` grows at least twofold, so one that keeps
// growing is not uploaded again every frame.
PixelSize uploadSize(PixelSize source, float drawnW, float drawnH, PixelSize have = {});

// Whether a picture uploaded at `have` serves a draw of `drawnW` x `drawnH` screen pixels.
bool uploadServes(PixelSize have, PixelSize source, float drawnW, float drawnH);

// A part of a picture, as shares of its width and height from its top-left corner.
struct PictureShare {
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  bool whole() const { return x0 == 0 && y0 == 0 && x1 == 1 && y1 == 1; }
  bool operator==(const PictureShare&) const = default;
};

// A decoded picture: 32-bit RGBA pixels at the size asked for.
struct DecodedPicture {
  SDL_Surface* surface = nullptr;  // owned; null when the file cannot be read
  PixelSize source;                // the file's own size
  // A see-through margin wide enough to matter is cut off: `surface` holds only `part` of the
  // picture, and `size` is what the whole would measure at the surface's scale.
  PictureShare part;
  PixelSize size;
  bool opaque = false;   // every pixel fully covers what lies behind it
  bool uniform = false;  // every pixel has one colour, `colour`
  SDL_Color colour{};
  std::string error;
};

// Reads an image file (from its packed pixels when they go with it, see PackedPicture.h) and
// shrinks it to `want` when that is smaller (zero: its own size), with an area average that
// weighs colour by coverage, so edges keep their colour. A picture that turns out opaque is
// shrunk to `opaqueWant` instead when that is given and smaller than the file: it is drawn pixel
// for pixel (see drawnOneToOne). Safe off the main thread.
// Once `stop` is set it gives up between its steps and in the middle of a shrink, with no surface.
DecodedPicture decodePicture(const std::string& file, PixelSize want, PixelSize opaqueWant = {},
                             const std::atomic<bool>* stop = nullptr);

// One picture to decode for the window: the file, the size wanted (zero: its own) and its own
// size where known (zero: unknown), and what came of it.
struct PictureJob {
  std::string file;
  PixelSize want;
  PixelSize source;
  DecodedPicture picture;
  bool decoded = false;  // `picture` is there already
  PixelSize opaqueWant;  // see decodePicture
};

// The size in whole pixels of a draw of `drawnW` x `drawnH` screen pixels that is not turned, when
// it is to be drawn pixel for pixel; zero when it is not.
PixelSize oneToOneSize(bool turned, float drawnW, float drawnH);

// Decodes every job not decoded yet on up to `threads` helpers (at most 8) while the caller waits;
// once `stop` is set, what has not begun is left undecoded and what has is given up as soon as it
// can be.
void decodePictures(std::vector<PictureJob>& jobs, size_t threads, const std::atomic<bool>* stop = nullptr);

// `source` (RGBA32 or RGB24) averaged down to `w` x `h` in RGBA32; null when it cannot be made, or
// once `stop` is set.
SDL_Surface* shrinkPicture(SDL_Surface* source, int w, int h, const std::atomic<bool>* stop = nullptr);

// The smallest part of a 32-bit RGBA surface outside which every pixel is fully see-through,
// with a pixel of that around it so that filtered edges fade as before; the whole when what it
// would cut off is under a fifth of the picture.
SDL_Rect visiblePart(SDL_Surface* surface);

// Whether every pixel of a 32-bit RGBA surface is fully opaque.
bool opaquePicture(SDL_Surface* surface);
// Whether every pixel of a 32-bit RGBA surface has the same colour, and which.
bool uniformPicture(SDL_Surface* surface, SDL_Color& colour);

}  // namespace platform
