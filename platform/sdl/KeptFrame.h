#pragma once
// Whether the window's back buffer still holds the last frame once it has been presented, which
// redrawing only what changed relies on. Software OpenGL on X11 copies the frame out and keeps
// it; a GPU driver that flips buffers, a compositor or a browser canvas may hand back an older
// frame or an empty one. So it is seen, not assumed: a probe reads the frame just before four
// presents in a row and the buffer again before the next frame is drawn. The buffer passes when
// it reads as the frame last drawn, and that frame differs from the three before it and is not one
// colour all over (else an older buffer or a cleared one would read the same); it fails when it
// reads as anything else, and then it is never trusted again in this run.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform {

class KeptFrame {
 public:
  // Just before a present, with the frame drawn.
  void beforePresent(SDL_Renderer* renderer);
  // Before the next frame is drawn into the buffer the present left.
  void beforeDraw(SDL_Renderer* renderer);
  // The buffer passed the probes and has not failed one.
  bool kept() const { return passes_ >= kPassesToTrust && !failed_; }
  bool failed() const { return failed_; }
  // Reading now: the frame must be presented (drawn whole or not), even when nothing changed.
  bool probing() const { return reads_ > 0 || awaiting_; }
  // A new buffer (the window was resized): not trusted until it passes again.
  void restart();

  static constexpr int kPassesToTrust = 2;
  static constexpr int kReads = 4;  // frames read before the present, in a row
  // The first probe comes once the first pictures are up: the first read maps the buffer, a
  // frame's worth of memory, which would add to the start's peak.
  static constexpr uint64_t kFirstProbe = 10;
  // Frames between probes until it is trusted, doubled after each that could not tell (a scene
  // that shows the same for a while), up to the gap between the checks once it is trusted.
  static constexpr uint64_t kRetry = 8;
  static constexpr uint64_t kRecheck = 600;

 private:
  struct Read {
    bool ok = false;
    uint64_t hash = 0;
    bool oneColour = false;
  };
  Read read(SDL_Renderer* renderer);

  uint64_t frame_ = 0, nextProbe_ = kFirstProbe, retry_ = kRetry;
  int reads_ = 0;  // of the probe under way
  Read drawn_[kReads];
  bool awaiting_ = false;
  int passes_ = 0;
  bool failed_ = false;
  std::vector<uint32_t> strip_;
};

}  // namespace platform
