/*
 * Turns pad buttons into game controls and owns the open controllers, keyed by SDL's instance id.
 * A pad arrives by device index, which can shift as devices come and go, and leaves by instance
 * id, which stays its own.
 */
#include "platform/sdl/Gamepads.h"

namespace platform {

Control padControl(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Control::Confirm;
    case SDL_CONTROLLER_BUTTON_B:
      return Control::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return Control::Pause;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Control::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Control::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Control::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Control::Right;
    default:
      return Control::None;
  }
}

Gamepads::~Gamepads() {
  // Needs SDL's controller support still running.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void Gamepads::added(int deviceIndex, const Log& log) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    if (log) log(std::string("Gamepad: cannot open one: ") + SDL_GetError());
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // SDL returns an open pad's existing handle with its reference count raised, so this close drops
  // the extra reference and the stored handle stays open.
  if (pads_.count(id)) {
    SDL_GameControllerClose(pad);  // reported twice: at start and as plugged in
    return;
  }
  pads_[id] = pad;
  const char* name = SDL_GameControllerName(pad);
  if (log) log(std::string("Gamepad connected: ") + (name ? name : "unnamed"));
}

void Gamepads::removed(SDL_JoystickID instance, const Log& log) {
  auto it = pads_.find(instance);
  // Joysticks that were not opened as controllers end here.
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  if (log) log("Gamepad disconnected");
}

}  // namespace platform
