#pragma once
// The window's first size and its smallest: the game's own size times the display's scale, so
// that it is not tiny on a dense screen; never so small that its words cannot be read.
#include <algorithm>
#include <cmath>

namespace platform {

// The smallest window: the menu's smallest words stand about nine pixels tall there.
inline constexpr int kMinWindowW = 360;
inline constexpr int kMinWindowH = 640;

// How many pixels the display has for each pixel of a screen of ordinary density (96 dots an
// inch). A display that does not say its density is judged by its height: a 4K panel is dense.
inline float displayScale(float dotsPerInch, int displayHeight) {
  float scale = 1;
  if (std::isfinite(dotsPerInch) && dotsPerInch > 0)
    scale = dotsPerInch / 96.0f;
  else if (displayHeight >= 2000)
    scale = static_cast<float>(displayHeight) / 1080.0f;
  // Whole and half steps, as desktops scale.
  return std::clamp(std::round(scale * 2) / 2, 1.0f, 4.0f);
}

struct WindowSize {
  int w = 0, h = 0;
};

// The first size of a window asked to be `w` by `h` at `scale`, shrunk to fit a usable area of
// `usableW` by `usableH` (0: unknown) with its shape kept, and never below the smallest.
inline WindowSize firstWindowSize(int w, int h, float scale, int usableW, int usableH) {
  double fw = w * static_cast<double>(scale), fh = h * static_cast<double>(scale);
  if (usableW > 0 && usableH > 0 && (fw > usableW || fh > usableH)) {
    double f = std::min(usableW / fw, usableH / fh) * 0.95;
    fw *= f;
    fh *= f;
  }
  return {std::max(kMinWindowW, static_cast<int>(fw)), std::max(kMinWindowH, static_cast<int>(fh))};
}

}  // namespace platform
