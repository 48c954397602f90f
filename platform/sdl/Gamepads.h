#pragma once
// Game controllers through SDL's game controller support: each is opened when it is plugged in
// (SDL reports the ones already there at start the same way) and closed when it goes. Their
// buttons mean what the keyboard's keys mean.
#include <SDL.h>

#include <functional>
#include <map>
#include <string>

namespace platform {

// What a key or a pad button asks of the game.
enum class Control { None, Confirm, Back, Pause, Up, Down, Left, Right };

// A: confirm, B: back, Start: pause, the d-pad: the focus.
Control padControl(Uint8 button);

class Gamepads {
 public:
  using Log = std::function<void(const std::string&)>;
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  void added(int deviceIndex, const Log& log);
  void removed(SDL_JoystickID instance, const Log& log);
  size_t count() const { return pads_.size(); }

 private:
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace platform
