#include "platform/sdl/Window.h"

#include <SDL.h>
#include <malloc.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/World.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/BackKey.h"
#include "platform/sdl/Focus.h"
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/FrameStats.h"
#include "platform/sdl/Gamepads.h"
#include "platform/sdl/KeptFrame.h"
#include "platform/sdl/KeyFocus.h"
#include "platform/sdl/Layout.h"
#include "platform/sdl/PauseView.h"
#include "platform/sdl/PngFile.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/Screenshot.h"
#include "platform/sdl/SoftwareThreads.h"
#include "platform/sdl/VideoLayout.h"
#include "platform/sdl/VideoView.h"
#include "platform/sdl/WindowSize.h"

// A browser page has one thread: what runs beside the frames on the desktop runs in place there.
#ifdef __EMSCRIPTEN__
#define VANTRY_WINDOW_THREADS 0
#else
#define VANTRY_WINDOW_THREADS 1
#endif

namespace platform {

namespace {

constexpr double kMaxFrameStep = 0.1;  // a stall never turns into a jump of the game clock
constexpr const char* kVideoFont = "Fonts/DejaVuSans-Bold";
constexpr int kVsyncProbeFrames = 60;
constexpr const char* kIconSprite = "Sprites/Eggs/Golden";

// SDL, up for as long as the window is; its font library from the first text drawn.
struct SdlLibraries {
  bool ok = false;
  std::string error;
  std::string padError;
  SdlLibraries() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return;
    }
    // Without game controllers the keyboard and the pointer still play.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) padError = SDL_GetError();
    ok = true;
  }
  ~SdlLibraries() {
    stopFontLibrary();
    SDL_Quit();
  }
};

// The sound device opens beside the first frames rather than before them: a driver that is
// missing can take a tenth of a second to say so, and shutting it down again as long.
class SoundOpener {
 public:
  SoundOpener() = default;
  SoundOpener(const SoundOpener&) = delete;
  SoundOpener& operator=(const SoundOpener&) = delete;
  ~SoundOpener() { join(); }

  void start() {
    auto open = [this] {
      auto device = std::make_unique<AudioDevice>([this](const std::string& s) { lines_.push_back(s); });
      // A device that failed is dropped here, so its driver shuts down on this thread too.
      if (device->open()) device_ = std::move(device);
      done_ = true;
    };
#if VANTRY_WINDOW_THREADS
    thread_ = std::thread(open);
#else
    open();
#endif
  }
  bool started() const { return thread_.joinable() || done_; }
  bool ready() const { return done_; }
  // Waits for the opening; the device (null when there is none) and what the opening logged.
  std::unique_ptr<AudioDevice> take(std::vector<std::string>& lines) {
    join();
    lines = std::move(lines_);
    return std::move(device_);
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::unique_ptr<AudioDevice> device_;  // written by the thread before done_
  std::vector<std::string> lines_;
};

class GameWindow {
 public:
  GameWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame)
      : world_(world), options_(options), perFrame_(std::move(perFrame)) {}
#if VANTRY_WINDOW_THREADS
  // `soundCloser` is where the sound device closes (see finishSound).
  GameWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame,
             std::jthread* soundCloser)
      : soundCloser_(soundCloser), world_(world), options_(options), perFrame_(std::move(perFrame)) {}
#endif

  // Opens the window; false (with the exit code kept for finish) when it cannot.
  bool start();
  // One frame: events, the world's step, the drawing and the present. False once the run is over.
  bool step();
  // Waits out the rest of a frame on the desktop; in a browser the animation frame does that.
  void pace();
  int finish();
  int exitCode() const { return exitCode_; }
  int run() {
    if (!start()) return exitCode_;
    while (step()) pace();
    return finish();
  }

 private:
  void log(const std::string& line) { world_.log().write(line); }
  void warn(const std::string& line) { world_.log().warn(line); }
  bool create();
  void handle(const SDL_Event& e);
  void key(const SDL_KeyboardEvent& k);
  void control(Control c);
  void drawFocus();
  void press(float windowX, float windowY);
  void measure();
  bool paused() const {
    return options_.screenshot.empty() &&
           ((options_.pauseOnFocusLoss && focus_.focusLost()) || focus_.isMinimised());
  }
  bool videoShowing() const { return world_.services().ads && world_.services().ads->view().showing; }
  void setIcon();
  void toggleFullscreen();
  void attachSound();
  void finishSound();
  void maybeLoadStartScene();
  void saveF12();
  bool drawFrame(bool screenshot);

#if VANTRY_WINDOW_THREADS
  // Kept by the libraries (WindowLibraries), so the closing goes on past the window, beside what
  // the program does after it, and is joined before SDL shuts down.
  std::jthread* soundCloser_ = nullptr;
#endif
  engine::World& world_;
  const WindowOptions& options_;
  std::function<void()> perFrame_;

  std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window_{nullptr, &SDL_DestroyWindow};
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> renderer_{nullptr, &SDL_DestroyRenderer};
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<AudioDevice> audio_;
  SoundOpener soundOpener_;
  VideoView video_;
  FrameStats stats_;
  double processLast_ = -1;  // the process's CPU seconds at the last present
  // Redrawing only what changed: on while the back buffer is seen to keep the last frame.
  KeptFrame kept_;
  bool wholeNext_ = true;  // the next frame is drawn whole (the window was exposed, resized ...)
  bool wasKept_ = false, reportedFailure_ = false;
  Viewport drawnArea_;
  struct Redraws {
    size_t whole = 0, changed = 0, unchanged = 0;
    double changedPixels = 0, pixels = 0, target = 0;
  } redraws_;

  Viewport area_;
  float scaleX_ = 1, scaleY_ = 1;  // drawable pixels per window unit
  int windowW_ = 0, windowH_ = 0;
  bool running_ = true;
  Focus focus_;
  KeyFocus keyFocus_;
  Gamepads gamepads_;  // closed before SDL shuts down: the window goes first
  bool fullscreen_ = false;
  // Without a window manager nobody answers the fullscreen request, so the window is sized to
  // the display by hand; `windowed_` is where it goes back to.
  bool byHand_ = false;
  SDL_Rect windowed_{};
  bool vsync_ = false;
  int quickFrames_ = 0, probedFrames_ = 0;
  bool wantF12_ = false;
  std::string firstScene_;
  bool startSceneDone_ = false;
  int exitCode_ = 0;
  // The frame loop's state between steps.
  double freq_ = 1, clockStart_ = 0, refreshStep_ = 1.0 / 60;
  Uint64 last_ = 0, frameStart_ = 0;
  int shown_ = 0;
  bool stopped_ = false;
  double pausedSeconds_ = 0;
  bool presented_ = true;
};

bool GameWindow::create() {
  // Fullscreen comes after the window is up (see run), the way F11 does it, so that it works
  // with and without a window manager.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The click that brings the window to the front is a click in the game too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A size asked for on the command line is taken as it is; the default grows with the display.
  float scale = 1;
  if (!options_.sizeGiven) {
    float ddpi = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0) ddpi = 0;
    scale = displayScale(ddpi, SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.h : 0);
  }
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const WindowSize first = firstWindowSize(options_.width, options_.height, scale, usable.w, usable.h);
  const int w = first.w, h = first.h;
  window_.reset(
      SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags));
  if (!window_) {
    warn(std::string("Window: cannot open a window: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), kMinWindowW, kMinWindowH);
  setIcon();

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  {
    SoftwareThreads threads = softwareThreadsForWindow(window_.get(), options_.fullscreen);
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, rflags));
    if (renderer_) log(describeRenderer(renderer_.get(), threads.chosen()));
  }
  if (!renderer_) {
    warn(std::string("Window: no accelerated drawing (") + SDL_GetError() + "); drawing in software");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!renderer_) {
    warn(std::string("Window: cannot draw: ") + SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0)
    vsync_ = options_.vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  scene_ = std::make_unique<SceneRenderer>(renderer_.get(), [this](const std::string& s) { warn(s); });
  return true;
}

void GameWindow::setIcon() {
  auto sprite = world_.resources().sprite(kIconSprite);
  if (!sprite || sprite->file.empty()) return;
  std::string why;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> egg(readPng(sprite->file, why), &SDL_FreeSurface);
  if (!egg) {
    warn("Window: no icon (" + why + ")");
    return;
  }
  // Desktops want a square icon: the egg stands centred on a clear square.
  int side = std::max(egg->w, egg->h);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> icon(
      SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
  if (!icon) return;
  SDL_FillRect(icon.get(), nullptr, SDL_MapRGBA(icon->format, 0, 0, 0, 0));
  SDL_SetSurfaceBlendMode(egg.get(), SDL_BLENDMODE_NONE);
  SDL_Rect at{(side - egg->w) / 2, (side - egg->h) / 2, egg->w, egg->h};
  SDL_BlitSurface(egg.get(), nullptr, icon.get(), &at);
  SDL_SetWindowIcon(window_.get(), icon.get());
}

void GameWindow::toggleFullscreen() {
  SDL_Window* w = window_.get();
  if (!fullscreen_) {
    // A window manager frames the window; with no frame there is nobody to obey the request.
    int top = 0, left = 0, bottom = 0, right = 0;
    bool managed =
        SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
    if (managed) {
      if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        warn(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
        return;
      }
    } else {
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &screen) != 0) {
        warn(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
        return;
      }
      SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
      SDL_SetWindowBordered(w, SDL_FALSE);
      SDL_SetWindowPosition(w, screen.x, screen.y);
      SDL_SetWindowSize(w, screen.w, screen.h);
      SDL_RaiseWindow(w);
      byHand_ = true;
    }
    fullscreen_ = true;
    return;
  }
  if (byHand_) {
    SDL_SetWindowSize(w, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(w, SDL_TRUE);
    byHand_ = false;
  } else if (SDL_SetWindowFullscreen(w, 0) != 0) {
    warn(std::string("Window: cannot leave fullscreen: ") + SDL_GetError());
    return;
  }
  fullscreen_ = false;
}

void GameWindow::attachSound() {
  std::vector<std::string> lines;
  audio_ = soundOpener_.take(lines);
  for (const auto& line : lines) warn(line);
  if (!audio_) return;
  audio_->setLog([this](const std::string& s) { warn(s); });
  audio_->setMuted(world_.soundLedger().muted());
  audio_->setClock([this] { return world_.time(); });
  world_.soundLedger().setSink(audio_.get());
  // Voices started before the window opened (music on the first scene's awake) join in where they are.
  double now = world_.time();
  for (const auto& v : world_.soundLedger().voices()) {
    if (!v.clip) continue;
    double offset = now - v.startTime;
    if (!v.loop && offset >= v.clip->length) continue;
    audio_->voiceStarted(v.id, *v.clip, offset, world_.soundLedger().audible(v), v.loop);
  }
}

void GameWindow::finishSound() {
  world_.soundLedger().setSink(nullptr);
  if (audio_) audio_->setClock(nullptr);  // the world is not the closing thread's to read
  // A device still opening is waited for, so SDL shuts down after it.
  std::vector<std::string> lines;
  std::unique_ptr<AudioDevice> opened = soundOpener_.take(lines);
#if VANTRY_WINDOW_THREADS
  // Closing a device waits for it to drain (two of its buffers); that runs beside the rest of the
  // shutdown.
  if (soundCloser_) {
    *soundCloser_ = std::jthread([a = std::move(audio_), b = std::move(opened)]() mutable {
      a.reset();
      b.reset();
    });
    return;
  }
#endif
  audio_.reset();
  opened.reset();
}

void GameWindow::measure() {
  int ow = 0, oh = 0;
  SDL_GetWindowSize(window_.get(), &windowW_, &windowH_);
  if (SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
  scaleX_ = windowW_ > 0 ? static_cast<float>(ow) / static_cast<float>(windowW_) : 1.0f;
  scaleY_ = windowH_ > 0 ? static_cast<float>(oh) / static_cast<float>(windowH_) : 1.0f;
  area_ = letterbox(ow, oh);
  if (!area_.empty()) {
    world_.screenWidth = area_.w;
    world_.screenHeight = area_.h;
  }
}

void GameWindow::press(float windowX, float windowY) {
  if (paused()) return;
  GamePoint g = windowToGame(windowX, windowY, scaleX_, scaleY_, area_);
  if (!g.inside) return;
  if (videoShowing()) {
    // The video has the screen: only its close button answers.
    if (videoCloseHit(area_, windowX * scaleX_, windowY * scaleY_)) world_.services().ads->closeVideo();
    return;
  }
  world_.pointerDownScreen(g.x, g.y);
}

void GameWindow::key(const SDL_KeyboardEvent& k) {
  if (k.repeat) return;
  switch (k.keysym.sym) {
    case SDLK_F11:
      toggleFullscreen();
      break;
    case SDLK_m:
      // Taken even while the device is still opening; it opens the way asked.
      // The player's mute, which the game remembers; the device follows it every frame.
      world_.soundLedger().setMuted(!world_.soundLedger().muted());
      log(world_.soundLedger().muted() ? "Sound off" : "Sound on");
      break;
    case SDLK_F12:
      wantF12_ = true;
      break;
    case SDLK_p:
      control(Control::Pause);
      break;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: {
      control(Control::Back);
      break;
    }
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      control(Control::Confirm);
      break;
    case SDLK_UP:
      control(Control::Up);
      break;
    case SDLK_DOWN:
      control(Control::Down);
      break;
    case SDLK_LEFT:
      control(Control::Left);
      break;
    case SDLK_RIGHT:
      control(Control::Right);
      break;
    default:
      break;
  }
}

void GameWindow::control(Control c) {
  if (paused() || c == Control::None) return;
  if (videoShowing()) {
    // The video has the screen: only its close button, and back, answer.
    if (c == Control::Back) world_.services().ads->closeVideo();
    return;
  }
  if (world_.paused()) {  // the pause is the topmost thing on screen: any of these goes on
    if (c == Control::Back || c == Control::Confirm || c == Control::Pause) world_.setPaused(false);
    return;
  }
  switch (c) {
    case Control::Pause:
      world_.setPaused(true);
      break;
    case Control::Confirm:
      if (auto at = keyFocus_.confirm(world_, {"BigEgg"})) world_.pointerDown(*at);
      break;
    case Control::Back: {
      if (offerBack(world_)) break;
      BackAction a = backAction(world_, options_.backButtons, options_.quitScene);
      if (a.kind == BackAction::Kind::Press) world_.pointerDown(a.point);
      if (a.kind == BackAction::Kind::Quit) running_ = false;
      break;
    }
    case Control::Up:
      keyFocus_.move(world_, FocusMove::Up);
      break;
    case Control::Down:
      keyFocus_.move(world_, FocusMove::Down);
      break;
    case Control::Left:
      keyFocus_.move(world_, FocusMove::Left);
      break;
    case Control::Right:
      keyFocus_.move(world_, FocusMove::Right);
      break;
    case Control::None:
      break;
  }
}

void GameWindow::drawFocus() {
  std::optional<FocusTarget> t = keyFocus_.focused(world_);
  engine::Camera* cam = world_.mainCamera();
  if (!t || !cam || world_.paused()) return;
  Projection view{cam->view(area_.w, area_.h), area_};
  ScreenPoint a = view.toScreen(t->lo.x, t->hi.y), b = view.toScreen(t->hi.x, t->lo.y);
  const float pad = 0.012f * static_cast<float>(area_.w),
              w = std::max(3.0f, 0.008f * static_cast<float>(area_.w));
  const float x0 = a.x - pad, y0 = a.y - pad, x1 = b.x + pad, y1 = b.y + pad;
  const SDL_Color ring{255, 214, 40, 255};
  Painter& p = scene_->painter();
  p.rect({x0 - w, y0 - w, x1 - x0 + 2 * w, w}, ring);
  p.rect({x0 - w, y1, x1 - x0 + 2 * w, w}, ring);
  p.rect({x0 - w, y0, w, y1 - y0}, ring);
  p.rect({x1, y0, w, y1 - y0}, ring);
}

void GameWindow::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      kept_.restart();
      wholeNext_ = true;
      break;
    case SDL_WINDOWEVENT:
      // Whatever happened to the window, what it shows is drawn whole once.
      wholeNext_ = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        kept_.restart();
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focus_.lost();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focus_.gained();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          focus_.minimised();
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          focus_.restored();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events too; their mouse copies would press twice.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        focus_.clicked();
        keyFocus_.clear();
        press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      }
      break;
    case SDL_FINGERDOWN:
      // Touchpads report fingers too, in their own coordinates; only a touch screen presses.
      if (SDL_GetTouchDeviceType(e.tfinger.touchId) == SDL_TOUCH_DEVICE_DIRECT) {
        focus_.clicked();
        press(e.tfinger.x * static_cast<float>(windowW_), e.tfinger.y * static_cast<float>(windowH_));
      }
      break;
    case SDL_KEYDOWN:
      key(e.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      gamepads_.added(e.cdevice.which, [this](const std::string& s) { log(s); });
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      gamepads_.removed(e.cdevice.which, [this](const std::string& s) { log(s); });
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      control(padControl(e.cbutton.button));
      break;
    default:
      break;
  }
}

void GameWindow::maybeLoadStartScene() {
  if (startSceneDone_ || options_.startScene.empty()) return;
  // The first scene sets up what lives across scenes and moves on by itself; the chosen
  // scene replaces whatever it moved on to.
  if (world_.sceneName() == firstScene_ && world_.frameCount() < 120) return;
  if (!world_.pendingScene().empty()) return;
  startSceneDone_ = true;
  if (world_.sceneName() != options_.startScene) world_.loadScene(options_.startScene);
}

void GameWindow::saveF12() {
  wantF12_ = false;
  std::string file = screenshotFileName(options_.dataDir), error;
  if (saveScreenshot(renderer_.get(), file, error))
    log("Screenshot saved: " + file);
  else
    warn("Screenshot failed: " + error);
}

bool GameWindow::start() {
  if (!options_.startScene.empty() && !world_.sceneExists(options_.startScene)) {
    warn("Window: no scene named " + options_.startScene);
    exitCode_ = 2;
    return false;
  }
  if (options_.mute) world_.soundLedger().setMuted(true);
  world_.setInterpolation(true);
  soundOpener_.start();
  if (!create()) {
    exitCode_ = 1;
    return false;
  }
  if (options_.fullscreen) {
    // A window manager frames a new window within moments; its frame is what tells the two cases apart.
    Uint64 until = SDL_GetTicks64() + 500;
    int top = 0, left = 0, bottom = 0, right = 0;
    do {
      SDL_PumpEvents();
      SDL_Delay(10);
    } while (SDL_GetTicks64() < until &&
             (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0 ||
              top + left + bottom + right == 0));
    toggleFullscreen();
  }
  firstScene_ = world_.sceneName();
  freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
  clockStart_ = world_.time();
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_.get());
  refreshStep_ = SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate > 0
                     ? 1.0 / mode.refresh_rate
                     : 1.0 / 60;
  last_ = SDL_GetPerformanceCounter();
  return true;
}

bool GameWindow::step() {
  if (!running_ || world_.quitRequested()) return false;
  frameStart_ = SDL_GetPerformanceCounter();
  double cpuStart = threadCpuSeconds();
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  if (!running_) return false;
  measure();

  // Sound joins after the first frame is up: attaching reads the clips already playing.
  if (!audio_ && shown_ > 0 && soundOpener_.ready() && soundOpener_.started()) attachSound();
  stopped_ = paused();
  if (audio_) {
    audio_->setPaused(stopped_ || world_.paused());
    audio_->setMuted(world_.soundLedger().muted());
  }
  Uint64 now = SDL_GetPerformanceCounter();
  double dt = std::min(static_cast<double>(now - last_) / freq_, kMaxFrameStep);
  last_ = now;
  if (!stopped_) {
    maybeLoadStartScene();
    if (perFrame_) perFrame_();
    world_.frame(dt);
  }

  world_.beginInterpolatedDraw();
  scene_->draw(world_, area_);
  world_.endInterpolatedDraw();
  // After the draw: a picture the frame needs takes its turn to decode before the music does.
  if (audio_) audio_->poll();
  if (auto* ads = world_.services().ads) {
    AdsViewState v = ads->view();
    if (v.showing)
      video_.draw(scene_->painter(), scene_->text(), scene_->fontFile(world_, kVideoFont), area_, v);
  }
  drawFocus();
  if (world_.soundLedger().muted()) drawMutedSign(scene_->painter(), area_);
  if (world_.paused())
    drawPauseView(scene_->painter(), scene_->text(), scene_->fontFile(world_, kVideoFont), area_);
  // A paused game's clock stands: the wait for a screenshot counts the pause too.
  if (world_.paused()) pausedSeconds_ += dt;
  bool shotDue = !options_.screenshot.empty() &&
                 world_.time() + pausedSeconds_ - clockStart_ >= options_.screenshotAfter;
  presented_ = drawFrame(wantF12_ || shotDue);
  if (wantF12_) saveF12();
  double cpuOwn = threadCpuSeconds() - cpuStart;
  // The picture is read before the present (reading waits for the rasteriser, so it counts with
  // the present) and written once the frame is shown and counted: the PNG is the run's last act,
  // not part of a frame.
  std::string shotError;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
      shotDue ? readScreenshot(renderer_.get(), shotError) : nullptr, &SDL_FreeSurface);
  if (presented_) {
    if (!options_.fullRedraw) kept_.beforePresent(renderer_.get());
    SDL_RenderPresent(renderer_.get());
  }
  // All threads, present to present: the rasteriser does a frame's pixels inside its present.
  double processNow = processCpuSeconds();
  if (options_.frameStats && !stopped_)
    stats_.frame(world_.sceneName(), threadCpuSeconds() - cpuStart, cpuOwn,
                 processLast_ >= 0 ? processNow - processLast_ : -1);
  if (options_.frameStats && !stopped_ && scene_->stats().pictures > 0)
    stats_.showedPictures(world_.sceneName());
  processLast_ = processNow;
  if (shotDue) {
    if (shot && writeScreenshot(shot.get(), options_.screenshot, shotError)) {
      log("Screenshot saved: " + options_.screenshot);
    } else {
      warn("Screenshot failed: " + shotError);
      exitCode_ = 1;
    }
    running_ = false;
  }
  ++shown_;
  if (options_.afterFrame)
    options_.afterFrame(shown_, static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / freq_);
  if (options_.exitAfterFrames > 0 && shown_ >= options_.exitAfterFrames) running_ = false;
  return running_;
}

bool GameWindow::drawFrame(bool screenshot) {
  // A frame is drawn whole when the back buffer is not known to hold the last one, when the
  // window changed, and when what it shows must match a whole frame exactly (a screenshot) or
  // is drawn over the game (the pause view, the video).
  if (!(area_ == drawnArea_)) wholeNext_ = true;
  drawnArea_ = area_;
  if (!options_.fullRedraw) kept_.beforeDraw(renderer_.get());
  const bool kept = !options_.fullRedraw && kept_.kept();
  if (kept != wasKept_ || (kept_.failed() && !reportedFailure_)) {
    if (kept)
      log("Window: the back buffer keeps the last frame; frames redraw only what changed");
    else
      log("Window: the back buffer " +
          std::string(kept_.failed() ? "does not keep" : "is not known to keep") +
          " the last frame; frames are drawn whole");
    reportedFailure_ = kept_.failed();
    wasKept_ = kept;
  }
  const bool whole = !kept || wholeNext_ || screenshot || world_.paused() || videoShowing();
  wholeNext_ = false;
  Painter::Drawn d = scene_->painter().finishFrame(whole ? Painter::Redraw::Whole : Painter::Redraw::Changed);
  if (!stopped_) {
    (d.whole ? redraws_.whole : d.pixels > 0 ? redraws_.changed : redraws_.unchanged) += 1;
    if (!d.whole) redraws_.changedPixels += d.pixels;
    redraws_.pixels += d.pixels;
    redraws_.target = d.target;
  }
  // Nothing new and the window as it was: the last present still shows, and the frame is paced.
  return d.whole || d.pixels > 0 || (!options_.fullRedraw && kept_.probing());
}

void GameWindow::pace() {
  const double capStep = 1.0 / std::max(options_.frameCap, 1);
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / freq_;
  // A frame that showed nothing new was not presented, so no vsync waited for it.
  const bool waited = vsync_ && presented_;
  if (waited && probedFrames_ < kVsyncProbeFrames) {
    // Some drivers accept vsync and never wait for it; the cap takes over there.
    ++probedFrames_;
    if (spent < refreshStep_ * 0.5) ++quickFrames_;
    if (probedFrames_ == kVsyncProbeFrames && quickFrames_ > kVsyncProbeFrames / 2) vsync_ = false;
  }
  if (stopped_ || world_.paused()) {
    SDL_WaitEventTimeout(nullptr, 100);
  } else if (!waited && spent < capStep) {
    SDL_Delay(static_cast<Uint32>((capStep - spent) * 1000.0));
  }
}

int GameWindow::finish() {
  if (options_.frameStats) {
    std::vector<std::string> lines = stats_.report();
    const SceneRenderer::Stats& d = scene_->stats();
    char line[256];
    std::snprintf(
        line, sizeof line,
        "Frame stats: %zu pictures held, %.1f MiB, %zu uploads (%zu decoded behind a cover); last frame "
        "%zu drawn, %zu hidden, %.0f pixels blended, %.0f not",
        d.textures, static_cast<double>(d.textureBytes) / (1 << 20), d.uploads, d.decodedAhead, d.drawn,
        d.hidden, d.blendedPixels, d.opaquePixels);
    lines.emplace_back(line);
    const size_t frames = redraws_.whole + redraws_.changed + redraws_.unchanged;
    std::snprintf(
        line, sizeof line,
        "Frame stats: %zu frames drawn whole, %zu in part (%.1f%% of the window each on average), %zu "
        "not at all; %.0f pixels redrawn a frame",
        redraws_.whole, redraws_.changed,
        redraws_.changed && redraws_.target > 0
            ? 100.0 * redraws_.changedPixels / static_cast<double>(redraws_.changed) / redraws_.target
            : 0.0,
        redraws_.unchanged, frames ? redraws_.pixels / static_cast<double>(frames) : 0.0);
    lines.emplace_back(line);
    for (const auto& l : lines) {
      log(l);
      // Asked for on the command line, so shown there whatever else is.
      if (!world_.log().echoInfo) std::fprintf(stderr, "%s\n", l.c_str());
    }
  }
  finishSound();
  return exitCode_;
}

}  // namespace

struct WindowLibraries::Held {
  SdlLibraries sdl;
#if VANTRY_WINDOW_THREADS
  std::jthread soundCloser;  // after `sdl`, so it is joined before SDL shuts down
#endif
};

WindowLibraries::WindowLibraries() : held_(std::make_unique<Held>()) {}
WindowLibraries::~WindowLibraries() = default;

int runWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame) {
  WindowLibraries libraries;
  return runWindow(world, options, std::move(perFrame), libraries);
}

int runWindow(engine::World& world, const WindowOptions& options, std::function<void()> perFrame,
              WindowLibraries& libraries) {
#ifdef __GLIBC__
  // Pictures are decoded on helper threads in buffers of megabytes that live for a moment. A
  // fixed threshold maps each one on its own and hands it back when freed, where the adaptive
  // one would keep them in the threads' heaps, resident for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // And they share one heap: a heap of each helper's own stays resident, megabytes in all, for
  // allocations the helpers make for a moment at the start.
  mallopt(M_ARENA_MAX, 1);
#endif
  const SdlLibraries& sdl = libraries.held_->sdl;
  if (!sdl.ok) {
    world.log().warn("Window: SDL cannot start: " + sdl.error);
    return 1;
  }
  if (!sdl.padError.empty()) world.log().write("Window: no gamepads: " + sdl.padError);
  int rc = 0;
  {
#if VANTRY_WINDOW_THREADS
    GameWindow window(world, options, std::move(perFrame), &libraries.held_->soundCloser);
#else
    GameWindow window(world, options, std::move(perFrame));
#endif
    rc = window.run();
  }
  return rc;
}

#ifdef __EMSCRIPTEN__
namespace {
struct BrowserRun {
  SdlLibraries sdl;
  std::unique_ptr<GameWindow> window;
  std::function<void(int)> finished;
};

void browserFrame(void* arg) {
  auto* run = static_cast<BrowserRun*>(arg);
  if (run->window->step()) return;
  emscripten_cancel_main_loop();
  int rc = run->window->finish();
  auto finished = std::move(run->finished);
  delete run;
  if (finished) finished(rc);
}
}  // namespace

void startWindowInBrowser(engine::World& world, const WindowOptions& options, std::function<void()> perFrame,
                          std::function<void(int)> finished) {
  auto run = std::make_unique<BrowserRun>();
  run->finished = std::move(finished);
  int rc = 1;
  if (!run->sdl.ok) {
    world.log().warn("Window: SDL cannot start: " + run->sdl.error);
  } else {
    run->window = std::make_unique<GameWindow>(world, options, std::move(perFrame));
    if (run->window->start()) {
      // Called at the page's animation frames; the browser paces them and stops them while hidden.
      emscripten_set_main_loop_arg(&browserFrame, run.release(), 0, false);
      return;
    }
    rc = run->window->exitCode();
  }
  if (run->finished) run->finished(rc);
}
#endif

}  // namespace platform
