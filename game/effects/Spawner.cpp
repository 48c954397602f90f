#include "game/effects/Spawner.h"

#include "game/effects/Folha.h"
#include "game/stage/CameraScript.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Spawner)

float Spawner::IntervalFor(float etapaFolhas, float current) {
  if (etapaFolhas == 1) return 0.5f;
  if (etapaFolhas == 2) return 0.35f;
  if (etapaFolhas == 3) return 0.25f;
  if (etapaFolhas == 4) return 0.15f;
  if (etapaFolhas == 5) return 0.05f;
  return current;
}

void Spawner::awake() {
  if (auto* cam = world().mainCamera()) cameraClass = cam->gameObject().getComponent<CameraScript>();
  folha = find("Folha");
  folhaPai = find("Folhas");
  bigEgg = findWithTag("BigEgg");
}

// Leaves fall once the stage controller's golden-stage state can be read here.
void Spawner::fixedUpdate() {}

void Spawner::describe(engine::Fields& f) {
  f.field("horaFolha", horaFolha);
  f.field("tempoFolha", tempoFolha);
  f.field("cameraClass", cameraClass);
  f.field("folha", folha);
  f.field("folhaPai", folhaPai);
  f.field("newFolhaClass", newFolhaClass);
  f.field("bigEgg", bigEgg);
}

}  // namespace game
