#pragma once
// Pictures made for fast loading: a PNG's pixels as they decode from it (three bytes a pixel for
// an opaque picture, four with straight alpha), compressed with LZ4, in a file beside the PNG.
// They read several times faster than the PNG; the desktop's build writes them for the pictures
// that must show at once, and a missing, stale or damaged one is passed over for the PNG.
#include <SDL.h>

#include <cstdint>
#include <string>

namespace platform {

// Bumped whenever the layout changes; a file of another version is not read.
constexpr uint32_t kPackedPictureVersion = 1;

// The packed file that goes with a picture file: "X.png" gives "X.pixels"; empty for other names.
std::string packedPictureFile(const std::string& png);

// Writes `pixels` (`h` rows of `w` * `channels` bytes, nothing between them; 3 or 4 channels) to
// `file`, through a ".part" file renamed at the end. `pngBytes` is the size of the PNG they were
// decoded from, so that a PNG replaced since is noticed. False, with `error`, when it cannot.
bool writePackedPicture(const std::string& file, const uint8_t* pixels, int w, int h, int channels,
                        uintmax_t pngBytes, std::string& error);

// Reads a packed picture into an RGB24 or RGBA32 surface (the caller's to free): null, with
// `error`, when the file is missing, made from a PNG of another size than `pngBytes`, or short or
// damaged in any way (its header is checked, and its pixels against their checksum).
SDL_Surface* readPackedPicture(const std::string& file, uintmax_t pngBytes, std::string& error);

}  // namespace platform
