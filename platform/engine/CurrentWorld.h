#pragma once
// The world whose code runs on this thread, set for the length of a call.
namespace engine {

class World;

World*& currentWorldSlot();

// Makes a world current for the length of a call and then restores exactly the one before.
struct CurrentScope {
  World* prev;
  explicit CurrentScope(World* w) : prev(currentWorldSlot()) { currentWorldSlot() = w; }
  ~CurrentScope() { currentWorldSlot() = prev; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;
};

}  // namespace engine
