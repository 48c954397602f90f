#pragma once
#include "platform/engine/World.h"

namespace game {

// Main component of "Loading": runs the scene start and hands over to the menu at once.
class ManagerSceneLoading : public engine::Component {
 public:
  void start() override;
  void LoadGame();
};

}  // namespace game
