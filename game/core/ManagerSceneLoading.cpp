/*
 * Runs the shared scene start first, because LoadGame then asks for the "Splash" scene straight
 * away.
 */
#include "game/core/ManagerSceneLoading.h"

#include "game/core/GameManager.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ManagerSceneLoading)

void ManagerSceneLoading::start() {
  if (auto* gm = GameManager::instance()) gm->StartScene();
  LoadGame();
}

void ManagerSceneLoading::LoadGame() { world().loadScene("Splash"); }

}  // namespace game
