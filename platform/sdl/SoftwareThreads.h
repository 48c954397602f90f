#pragma once
// Software OpenGL (Mesa's llvmpipe) starts a rasteriser thread for every core it sees. For a
// phone-sized window that is far more than the pixels need, and the threads' hand-offs and
// wake-ups then cost more CPU than the drawing itself. The count is read once, when the first
// GL context is made, from LP_NUM_THREADS; a count the user set is never overridden.
#include <SDL.h>

#include <string>

namespace platform {

// Rasteriser threads for a drawable of `width` x `height` pixels: none (the drawing thread does
// the pixels itself) up to about a million pixels a frame, then one more for each further million.
int softwareThreadsFor(int width, int height);

class SoftwareThreads {
 public:
  // Sets LP_NUM_THREADS for a drawable of that size unless it is set already. Hardware drivers
  // do not read it.
  SoftwareThreads(int width, int height);
  // Takes it away again once the context exists, so that no program this one starts inherits it.
  ~SoftwareThreads();
  SoftwareThreads(const SoftwareThreads&) = delete;
  SoftwareThreads& operator=(const SoftwareThreads&) = delete;

  // The count set, or -1 when the user's own setting stands.
  int chosen() const { return chosen_; }

 private:
  int chosen_ = -1;
};

// For the window's drawable as it will be, at the display's size when it is to go fullscreen.
SoftwareThreads softwareThreadsForWindow(SDL_Window* window, bool fullscreen);

// "Window: drawing with opengl (llvmpipe ...), 0 rasteriser threads" and the like.
std::string describeRenderer(SDL_Renderer* renderer, int chosenThreads);

// The GL renderer's name ("llvmpipe (LLVM 15.0.6, 256 bits)") for the current GL context, or ""
// when there is none.
std::string currentGlRenderer();
// Whether a GL renderer name is one of Mesa's software rasterisers.
bool softwareGl(const std::string& rendererName);

}  // namespace platform
