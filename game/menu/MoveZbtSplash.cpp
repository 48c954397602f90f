/*
 * Moves a creature back and forth between two marker objects on the menu. start places the markers
 * and sets the speed for day or night; fixedUpdate then either moves towards a marker or waits out
 * a pause, whose end reverses the direction. A positive hourWait means a pause is running, and
 * moveLeft says which marker is next. Back at the start marker, a creature is chosen anew.
 */
#include "game/menu/MoveZbtSplash.h"

#include "game/creatures/Zibbet.h"
#include "game/effects/Shake.h"
#include "game/menu/Splash.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(MoveZbtSplash)

void MoveZbtSplash::describe(engine::Fields& f) {
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, hourWait);
  ENGINE_FIELD(f, timeWait);
  ENGINE_FIELD(f, moveLeft);
  ENGINE_FIELD(f, shakeClass);
  ENGINE_FIELD(f, zbtClass);
  ENGINE_FIELD(f, splashClass);
  ENGINE_FIELD(f, listNotZbts);
  ENGINE_FIELD(f, zibStart);
  ENGINE_FIELD(f, zibTarget);
  ENGINE_FIELD(f, numZbtNight);
}

void MoveZbtSplash::awake() {
  shakeClass = getComponent<Shake>();
  if (shakeClass) shakeClass->positionRight = true;
  zbtClass = getComponent<Zibbet>();
  zibStart = find("ZibStart");
  zibTarget = find("ZibTarget");
}

void MoveZbtSplash::start() {
  splashClass = engine::componentOf<Splash>(find("Background"));
  // With no Splash found it counts as day, the same rule ChooseCreature uses.
  const bool day = !splashClass || splashClass->isDay;
  if (day) {
    if (zibStart) zibStart->transform.setPosition(3.65f, -2.15f, 0);
    if (zibTarget) zibTarget->transform.setPosition(-3.69f, -1.41f, 0);
    // By day the way is about 7.38 units, some 1844 fixed steps; by night it is about 8.95 units
    // at twice the speed, some 1118 steps.
    velocity = 0.004f;
  } else {
    if (zibStart) zibStart->transform.setPosition(5, 4.7f, 0);
    if (zibTarget) zibTarget->transform.setPosition(-3.63f, 2.34f, 0);
    if (shakeClass) shakeClass->velocity = 0.8f;
    velocity = 0.008f;
  }
  // Comes after the Splash lookup, because day or night decides the choice.
  ChooseCreature();
  if (zibStart) transform().setPosition(zibStart->transform.position());
}

void MoveZbtSplash::ChooseCreature() {
  if (!zbtClass) return;
  if (!splashClass || splashClass->isDay)
    zbtClass->ChooseZibbet(0, "C", listNotZbts);
  else
    zbtClass->ChooseZibbet(numZbtNight, true);
}

void MoveZbtSplash::StartPause() {
  hourWait = static_cast<float>(time());
  timeWait = random().range(2.0f, 5.0f);
}

void MoveZbtSplash::fixedUpdate() {
  // Scenery: it waits, like the birds and the animals, until the consent panel has closed.
  if (splashClass && !splashClass->animationsPlaying) return;
  if (!zibStart || !zibTarget) return;
  const float now = static_cast<float>(time());
  // A pause begun at 20 with a timeWait of 3.5 ends on the first step at or after 23.5.
  if (hourWait > 0 && now - hourWait >= timeWait) {
    hourWait = 0;
    moveLeft = !moveLeft;
    if (shakeClass) shakeClass->positionRight = !shakeClass->positionRight;
    transform().localEulerAngles = engine::Vec3(0, 180, 0);
    return;
  }
  if (hourWait > 0) return;
  engine::Vec3 p = transform().position();
  if (moveLeft) {
    const engine::Vec3 target = zibTarget->transform.position();
    p = engine::moveTowards(p, target, velocity);
    transform().setPosition(p);
    // The target marker lies to the left, hence the test for a smaller x here and for a larger one
    // on the way home. moveTowards does not overshoot, so the creature stops on the marker.
    if (p.x <= target.x) StartPause();
  } else {
    const engine::Vec3 home = zibStart->transform.position();
    p = engine::moveTowards(p, home, velocity);
    transform().setPosition(p);
    if (p.x >= home.x) {
      StartPause();
      ChooseCreature();
    }
  }
}

}  // namespace game
