/*
 * Runs the probe over two calls per frame: beforePresent stores the hashes of consecutive frames,
 * then beforeDraw reads the buffer once more and compares it with the last of them. A failure is
 * final: even restart() leaves it set.
 */
#include "platform/sdl/KeptFrame.h"

#include <algorithm>

namespace platform {

KeptFrame::Read KeptFrame::read(SDL_Renderer* renderer) {
  Read r;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return r;
  // A few rows at a time: the buffer is read whole without holding a copy of it.
  constexpr int kRows = 32;
  strip_.resize(static_cast<size_t>(w) * kRows);
  uint64_t hash = 0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
  uint32_t first = 0;
  bool oneColour = true;
  SDL_RenderSetClipRect(renderer, nullptr);
  for (int y = 0; y < h; y += kRows) {
    // The last strip may be shorter: a height of 100 is read as 32, 32, 32 and 4 rows.
    SDL_Rect rows{0, y, w, std::min(kRows, h - y)};
    if (SDL_RenderReadPixels(renderer, &rows, SDL_PIXELFORMAT_RGBA32, strip_.data(), w * 4) != 0) {
      strip_ = {};
      return r;
    }
    if (y == 0) first = strip_[0];
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(rows.h);
    for (size_t i = 0; i < n; ++i) {
      oneColour = oneColour && strip_[i] == first;
      hash = (hash ^ strip_[i]) * 0x100000001b3ULL;
      hash ^= hash >> 29;
    }
  }
  strip_ = {};
  r.ok = true;
  r.hash = hash;
  r.oneColour = oneColour;
  return r;
}

void KeptFrame::beforePresent(SDL_Renderer* renderer) {
  ++frame_;
  // nextProbe_ only holds back a probe's first read; once begun, it reads on every present until
  // it has all four.
  if (failed_ || (reads_ == 0 && frame_ < nextProbe_) || awaiting_) return;
  drawn_[reads_++] = read(renderer);
  if (reads_ == kReads) {
    reads_ = 0;
    awaiting_ = true;
  }
}

void KeptFrame::beforeDraw(SDL_Renderer* renderer) {
  if (!awaiting_) return;
  awaiting_ = false;
  const Read now = read(renderer);
  const Read& last = drawn_[kReads - 1];
  // kept() still gives the verdict from before this probe. Probes that cannot tell wait 8, 16, 32
  // frames and so on, up to 600.
  nextProbe_ = frame_ + (kept() ? kRecheck : retry_);
  retry_ = std::min(retry_ * 2, kRecheck);
  if (!now.ok || !last.ok) return;  // nothing could be read: nothing learnt
  if (now.hash != last.hash) {
    failed_ = true;
    return;
  }
  const bool telling = !last.oneColour && std::all_of(drawn_, drawn_ + kReads - 1, [&](const Read& r) {
    return r.ok && r.hash != last.hash;
  });
  if (telling) {
    ++passes_;
    retry_ = kRetry;
    if (!kept()) nextProbe_ = frame_ + kRetry;
  }
}

void KeptFrame::restart() {
  passes_ = 0;
  reads_ = 0;
  awaiting_ = false;
  retry_ = kRetry;
  // beforePresent counts first, so the very next present begins a probe.
  nextProbe_ = frame_ + 1;
}

}  // namespace platform
