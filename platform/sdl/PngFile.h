#pragma once
// The game's pictures are PNG files, and so are its screenshots. Read and written with libpng
// itself, so that the program loads no decoders for picture formats it never meets.
#include <SDL.h>

#include <string>

namespace platform {

// A PNG file as a surface of 8-bit channels: RGB24 when the file has no transparency, RGBA32
// when it has (an alpha channel or a transparent colour); palettes, grey, fewer or more bits a
// channel and interlacing are turned into one of those two. Null with `error` set (the reason,
// without the file's name) when the file cannot be read or is not a PNG file.
SDL_Surface* readPng(const std::string& file, std::string& error);

// A surface saved as an RGB or RGBA PNG file with libpng's defaults (RGB24 and RGBA32 as they
// are, others converted: to RGBA when they have alpha or a palette). False with `error` set when
// it cannot be written.
bool writePng(SDL_Surface* surface, const std::string& file, std::string& error);

}  // namespace platform
