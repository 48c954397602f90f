#pragma once

#include <filesystem>
#include <string>

#include "tools/asset_gen/Canvas.h"
#include "tools/asset_gen/Kinds.h"

struct SDL_Surface;

namespace assetgen {

// Converts an SDL surface (any format) into a canvas and frees the surface.
Canvas canvasFromSurface(SDL_Surface* s);

// Reads a PNG file into a canvas; throws naming the file when it cannot.
Canvas loadPng(const std::filesystem::path& file);

// Writes a picture as PNG (RGB when opaque) through a ".part" file, so that a stopped run never
// leaves half a picture.
void savePng(const std::filesystem::path& target, const Picture& pic);

// Writes the pixels of the PNG `png` as they decode from it to `target`, packed for fast loading
// (platform/sdl/PackedPicture.h). Throws naming the file when it cannot.
void savePacked(const std::filesystem::path& png, const std::filesystem::path& target);

// The public-domain clip art library the recipes draw from (Debian's openclipart-svg).
std::filesystem::path clipartRoot();

// The library file a recipe's "svg" field names: a plain relative path to an existing .svg.
// Throws RecipeError otherwise.
std::filesystem::path clipartFile(const std::string& relative);

// Draws an SVG with rsvg-convert (librsvg2-bin) so that its larger side is `pixels` long.
// Throws with a message that names the missing program or the failing file.
Canvas rasteriseSvg(const std::filesystem::path& svg, int pixels, const std::filesystem::path& tmpDir);

}  // namespace assetgen
