#pragma once
// Saving what the window shows as a PNG.
#include <SDL.h>

#include <string>

namespace platform {

// The whole render output as drawn so far (call before presenting). False with a reason on failure.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& file, std::string& error);
// The same in two steps: reading the render output (before presenting), and writing it, which may
// wait until the frame is shown. Null with a reason when it cannot be read; the caller frees it.
SDL_Surface* readScreenshot(SDL_Renderer* renderer, std::string& error);
bool writeScreenshot(SDL_Surface* shot, const std::string& file, std::string& error);

// A new file name for a screenshot in `folder`, after the local time: screenshot-20250131-142501.png,
// with -2, -3 ... when that name is taken.
std::string screenshotFileName(const std::string& folder);

}  // namespace platform
