/*
 * Keeps the leaf shower running only while a golden stage lasts. start switches the object off
 * outside such a stage, and fixedUpdate does so once the golden flag drops or the count is
 * reached; nothing here switches it on again.
 */
#include "game/effects/Leaves.h"

#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Leaves)

void Leaves::awake() {
  particlesLeavesObject = find("ParticlesLeaves");
  particlesLeaves = engine::componentOf<engine::ParticleSystem>(particlesLeavesObject);
  somFolhas = gameObject().getComponents<engine::AudioSource>();
  bigEggClass = engine::componentOf<BigEgg>(find("BigEgg"));
}

bool Leaves::ShowerOver() const {
  // A missing BigEgg counts as over.
  return !bigEggClass || !bigEggClass->faseGolden || bigEggClass->GoldenCountReached();
}

void Leaves::start() {
  if (!bigEggClass || !bigEggClass->faseGolden) gameObject().setActive(false);
}

void Leaves::fixedUpdate() {
  if (ShowerOver() && gameObject().activeSelf()) gameObject().setActive(false);
}

void Leaves::SetQtdLeaves(int level) {
  // A repeated level returns early, so the sound is not started again. Going from 1 to 2 sets the
  // emission rate to 2 and plays the first sound.
  if (level == levelLeaves) return;
  if (particlesLeaves) particlesLeaves->emissionRate = static_cast<float>(level);
  levelLeaves = level;
  if (level > 1 && !somFolhas.empty() && somFolhas[0]) somFolhas[0]->play();
}

void Leaves::describe(engine::Fields& f) {
  ENGINE_FIELD(f, particlesLeavesObject);
  ENGINE_FIELD(f, particlesLeaves);
  ENGINE_FIELD(f, bigEggClass);
  ENGINE_FIELD(f, levelLeaves);
  ENGINE_FIELD(f, somFolhas);
}

}  // namespace game
