#pragma once
// What the Esc key does: a component that wants it takes it; else it presses the scene's back
// button, else its home button, and quits from the menu. Which objects those are is the program's
// to say (WindowOptions). Pure over the world, so it is testable headless.
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace platform {

struct BackAction {
  enum class Kind { None, Press, Quit } kind = Kind::None;
  std::string object;  // the button pressed
  engine::Vec2 point;  // where, in the world
};

// Where a press on an object lands: the centre of its collider, else its position.
inline engine::Vec2 pressPoint(const engine::GameObject& o) {
  if (auto* col = o.getComponent<engine::Collider2D>(); col && col->enabled()) {
    engine::Vec2 lo, hi;
    col->bounds(lo, hi);
    return {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  }
  engine::Vec3 p = o.transform.position();
  return {p.x, p.y};
}

// Offers the key to the active components first (an open album picture closes itself, a panel
// closes); true when one took it, and then the buttons are left alone.
inline bool offerBack(engine::World& world) { return world.offerBack(); }

// `buttons` in order of preference; an empty `quitScene` never quits.
inline BackAction backAction(const engine::World& world, const std::vector<std::string>& buttons,
                             const std::string& quitScene) {
  for (const std::string& name : buttons)
    if (engine::GameObject* o = world.find(name)) return {BackAction::Kind::Press, name, pressPoint(*o)};
  if (!quitScene.empty() && world.sceneName() == quitScene) return {BackAction::Kind::Quit, {}, {}};
  return {};
}

}  // namespace platform
