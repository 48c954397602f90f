#pragma once
// The game in a window: SDL2 video, input and sound over the engine's world.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace platform {

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool sizeGiven = false;  // false: the first size grows with the display's scale
  bool fullscreen = false;
  bool mute = false;
  bool vsync = true;
  int frameCap = 60;       // frames per second when vsync is off or unavailable
  std::string screenshot;  // save a PNG after `screenshotAfter` seconds and exit
  double screenshotAfter = 3.0;
  std::string dataDir;  // where F12 saves screenshots
  std::string title = "Quorble Vantry";
  std::string startScene;   // once the first scene has moved on, load this one instead
  bool frameStats = false;  // log start-up and per-frame timings at exit
  int exitAfterFrames = 0;  // above 0: exit once that many frames have been shown
  // Every frame drawn whole, even where the back buffer keeps the last frame and only what
  // changed would be redrawn.
  bool fullRedraw = false;

  // What Esc presses, the first of these objects found, and the scene from which it quits.
  std::vector<std::string> backButtons;
  std::string quitScene;

  // A browser tab stops only when it is hidden: a page without the focus is still seen.
  bool pauseOnFocusLoss = true;
  // Runs after each frame has been shown, with the number of frames shown so far and the
  // seconds the frame took from its events to its present.
  std::function<void(int, double)> afterFrame;
};

// Runs frames until the window closes or the world asks to quit; `perFrame` runs
// before each frame (autoplay). Returns the process exit code.
int runWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame = {});

// SDL and its image and font libraries, up for as long as this lives, and the closing of the
// sound device, which waits for it to drain and runs on past the window until this goes. A
// program with more to do once the window is gone (its own shutdown) makes one before the window
// and keeps it to the end; runWindow without one makes its own.
class WindowLibraries {
 public:
  WindowLibraries();
  ~WindowLibraries();
  WindowLibraries(const WindowLibraries&) = delete;
  WindowLibraries& operator=(const WindowLibraries&) = delete;
  struct Held;

 private:
  friend int runWindow(engine::World&, const WindowOptions&, std::function<void()>, WindowLibraries&);
  std::unique_ptr<Held> held_;
};

// runWindow on libraries started already.
int runWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame,
              WindowLibraries& libraries);

#ifdef __EMSCRIPTEN__
// In a browser: starts the frames as the page's animation-frame callback and returns at once;
// `finished` gets the exit code when the run ends. The world and the options must outlive it.
void startWindowInBrowser(engine::World& world, const WindowOptions& options, std::function<void()> perFrame,
                          std::function<void(int)> finished);
#endif

}  // namespace platform
