#pragma once
// Play without a pointer: the arrows (or a pad's d-pad) move a visible focus between the buttons
// on screen, and Space or Enter (a pad's A) presses the focused one, or taps the scene's main
// object (the egg) when nothing has the focus. Pure over the world, so it is testable headless.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace platform {

enum class FocusMove { Up, Down, Left, Right };

struct FocusTarget {
  uint64_t id = 0;
  std::string name;
  engine::Vec2 point;   // where a press lands
  engine::Vec2 lo, hi;  // its collider's bounds, in the world
};

class KeyFocus {
 public:
  // The buttons a press would reach now: on screen, drawn, and the topmost thing at their own
  // press point (a panel's backdrop hides what is under it); in scene order.
  static std::vector<FocusTarget> targets(engine::World& world);

  // The first move picks the button nearest the middle of the screen; later ones the nearest
  // in that direction, if any.
  void move(engine::World& world, FocusMove direction);
  // The focused button while it can still be pressed.
  std::optional<FocusTarget> focused(engine::World& world) const;
  // Where Space or Enter presses: the focused button, else the first of `mainObjects` that can
  // be pressed; nothing otherwise.
  std::optional<engine::Vec2> confirm(engine::World& world,
                                      const std::vector<std::string>& mainObjects) const;
  // A pointer took over: the focus goes until the next arrow.
  void clear() { id_ = 0; }

 private:
  uint64_t id_ = 0;
};

}  // namespace platform
