/*
 * Holds one egg of the row: its creature, difficulty, habitat picture, price in hits and reward in
 * coins, and its idle shake. ChooseAnimal fills these from the Animal component on the same
 * object, while TypeEgg and DifficultEgg set them one at a time, as when a saved stage is loaded.
 * fixedUpdate picks the slow or the fast shake by shakeSelected. Both run only while the sprite's
 * sorting layer is "Egg", which is how an egg counts as being in the row.
 */
#include "game/stage/SmallEgg.h"

#include "game/creatures/Animal.h"
#include "game/effects/Rotation.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(SmallEgg)

engine::GameObject* CreateDifficultySparkle(engine::GameObject& egg, float childScale) {
  engine::World& w = egg.world();
  engine::Vec3 p = egg.transform.position();
  engine::GameObject* sparkle = nullptr;
  // A prefab that fails to load is logged and gives null, so the egg goes on without a sparkle.
  try {
    sparkle = w.instantiate("Prefabs/ParticlesDifficulty", engine::Vec3(p.x, p.y, 0));
  } catch (const std::exception& e) {
    w.log().write(std::string("ParticlesDifficulty: ") + e.what());
    return nullptr;
  }
  if (!sparkle) return nullptr;
  for (auto* child : sparkle->children()) {
    if (auto* rotation = child->getComponent<Rotation>()) {
      rotation->active = true;
      rotation->velocity = 5;
    }
    if (auto* particles = child->getComponent<engine::ParticleSystem>()) particles->play();
    if (childScale != 1) child->transform.localScale = engine::Vec3(childScale, childScale, childScale);
  }
  // As a child of the egg, the sparkle follows it from here on.
  sparkle->setParent(&egg);
  return sparkle;
}

void SmallEgg::awake() {
  animalClass = getComponent<Animal>();
  spRenderer = getComponent<engine::SpriteRenderer>();
}

void SmallEgg::start() {
  timeToMove = static_cast<float>(random().range(0, 13));
  // The first pause counts from the scene start, so that the row does not shake all at once.
  hourStart = static_cast<float>(time());
}

bool SmallEgg::InRow() const { return spRenderer && spRenderer->sortingLayer == "Egg"; }

// The creature is drawn first, because difficulty and type are read from what the draw left in
// Animal. Without an Animal component nothing changes.
void SmallEgg::ChooseAnimal(const std::string& typesBackground, const std::string& nameList) {
  if (!animalClass) return;
  animalChoosed = animalClass->ChooseAnimal(typesBackground, nameList);
  difficultEgg = animalClass->difficultEgg;
  SetClicksCoinsEgg();
  if (difficultEgg == Eggs::rare) CreateParticlesStarsDifficulty();
  typeEgg = animalClass->typeEgg;
  SetImageEgg();
}

const std::string& SmallEgg::ImageFor(game::TypeEgg type) const {
  const std::string* picture = pictures.For(type);
  // A habitat without a picture entry falls back to grass.
  return picture ? *picture : pictures.imageGrass;
}

void SmallEgg::SetImageEgg() {
  if (spRenderer) spRenderer->setSprite(ImageFor(typeEgg));
  SetClicksCoinsEgg();
}

// Harder eggs need more hits and pay more coins: 10 for 1, 15 for 2, 20 for 3, 30 for 4. Golden
// sets only the coins and keeps the hits already there; any other value changes neither.
void SmallEgg::SetClicksCoinsEgg() {
  switch (difficultEgg) {
    case Eggs::common:
      qtdeClicksOpen = 10, qtdeCoins = 1;
      break;
    case Eggs::medium:
      qtdeClicksOpen = 15, qtdeCoins = 2;
      break;
    case Eggs::rare:
      qtdeClicksOpen = 20, qtdeCoins = 3;
      break;
    case Eggs::mrare:
      qtdeClicksOpen = 30, qtdeCoins = 4;
      break;
    case Eggs::golden:
      qtdeCoins = 10;
      break;
    default:
      break;
  }
}

// The method hides the enum of the same name inside the class, hence the game:: in front of the
// parameter type.
void SmallEgg::TypeEgg(game::TypeEgg value) {
  typeEgg = value;
  SetImageEgg();
}

void SmallEgg::DifficultEgg(Eggs value) {
  difficultEgg = value;
  SetClicksCoinsEgg();
}

void SmallEgg::CreateParticlesStarsDifficulty() {
  particlesDifObject = CreateDifficultySparkle(gameObject(), 1);
}

void SmallEgg::DestroyParticle() {
  if (particlesDifObject) world().destroy(particlesDifObject);
  // Cleared so that a second call does not destroy the same object again.
  particlesDifObject = nullptr;
}

// Draws a new pause and counts it from now, so the eggs keep shaking at different times.
void SmallEgg::ResetMovement() {
  timeToMove = static_cast<float>(random().range(1, 13));
  hourStart = static_cast<float>(time());
  qtdMovs = 0;
}

void SmallEgg::fixedUpdate() {
  if (shakeSelected)
    ShakeFast();
  else
    ShakeEgg();
}

// Swings the egg, turning once the angle has passed 10 degrees on either side: with a step of 1 it
// turns at 11 and at -11. An upright pass is counted only when the angle is exactly 0, which
// whole-number steps starting from 0 do reach.
void SmallEgg::Step(float step, bool countZero) {
  if (movingLeft) {
    angle += step;
    if (angle > 10) movingLeft = false;
  } else {
    angle -= step;
    if (angle < -10) movingLeft = true;
  }
  if (countZero && angle == 0) qtdMovs += 1;
  transform().setRotationZ(angle);
}

void SmallEgg::ShakeEgg() {
  if (!InRow()) return;
  if (time() - hourStart <= timeToMove) return;
  // Four upright passes make one shake. The fourth is counted at angle 0, and the next tick starts
  // the pause, so the egg rests upright.
  if (qtdMovs <= 3) {
    Step(velocity, true);
  } else {
    ResetMovement();
  }
}

// Four times the normal speed, with no pause and no counting, so it goes on for as long as
// shakeSelected is set.
void SmallEgg::ShakeFast() {
  if (!InRow()) return;
  Step(4 * velocity, false);
}

void SmallEgg::describe(engine::Fields& f) {
  ENGINE_FIELD(f, animalChoosed);
  ENGINE_FIELD(f, difficultEgg);
  ENGINE_FIELD(f, typeEgg);
  ENGINE_FIELD(f, qtdeClicksOpen);
  ENGINE_FIELD(f, qtdeCoins);
  ENGINE_FIELD(f, opened);
  ENGINE_FIELD(f, shakeSelected);
  ENGINE_FIELD(f, movingLeft);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, qtdMovs);
  ENGINE_FIELD(f, hourStart);
  ENGINE_FIELD(f, timeToMove);
  ENGINE_FIELD(f, particlesDifObject);
  ENGINE_FIELD(f, animalSmall);
  ENGINE_FIELD(f, zibbetSmall);
  pictures.describe(f);
}

}  // namespace game
