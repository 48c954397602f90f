/*
 * Clones the source leaf at random places across a band while a golden stage runs. Each fixed step
 * checks the stage and the time since the last leaf, then clones, renames, places and aims the
 * copy, in that order. The copies are not tracked here; each removes itself in Folha once it is
 * below the view.
 */
#include "game/effects/Spawner.h"

#include "game/effects/Folha.h"
#include "game/stage/BigEgg.h"
#include "game/stage/CameraScript.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Spawner)

float Spawner::IntervalFor(float etapaFolhas, float current) {
  // The matches are exact, so a stage of 2.5 fits none and keeps the current interval.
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
  bigEggClass = engine::componentOf<BigEgg>(bigEgg);
}

void Spawner::fixedUpdate() {
  if (!bigEggClass || !bigEggClass->faseGolden || bigEggClass->GoldenCountReached()) return;
  tempoFolha = IntervalFor(bigEggClass->etapaFolhas, tempoFolha);
  float now = static_cast<float>(time());
  // The pointer is kept from awake and the leaf may be destroyed meanwhile, so it is checked
  // before cloning. At stage 1, a leaf dropped at 10.0 s allows the next just after 10.5 s.
  if (!(now - horaFolha > tempoFolha) || !folha || !world().alive(folha)) return;

  engine::GameObject* copy = world().clone(*folha, folhaPai);
  // Folha takes the exact name "Folha" for the source, so a copy bearing it would hang still.
  copy->name = "Folha(Clone)";
  float centre = cameraClass ? cameraClass->PosXCenterTela() : 0.0f;
  // Without a collider the width stays 0 and every leaf drops at the centre. A band of size 10 at
  // scale 2 reaches 10 to each side.
  float halfWidth = 0;
  if (auto* band = getComponent<engine::BoxCollider2D>())
    halfWidth = band->size.x * transform().lossyScale().x / 2;
  float x = random().range(centre - halfWidth, centre + halfWidth);
  copy->transform.setPosition(x, transform().position().y, 0);
  newFolhaClass = copy->getComponent<Folha>();
  // Called after the placing, since it compares the copy's x with the centre.
  if (newFolhaClass) newFolhaClass->DefinePosicao();
  horaFolha = now;
}

void Spawner::describe(engine::Fields& f) {
  ENGINE_FIELD(f, horaFolha);
  ENGINE_FIELD(f, tempoFolha);
  ENGINE_FIELD(f, cameraClass);
  ENGINE_FIELD(f, folha);
  ENGINE_FIELD(f, folhaPai);
  ENGINE_FIELD(f, newFolhaClass);
  ENGINE_FIELD(f, bigEgg);
  ENGINE_FIELD(f, bigEggClass);
}

}  // namespace game
