/*
 * Moves the striking tool and fits it out as hand or hammer. Once move is true, the fixed step
 * swings the tool outward until its collider meets the egg's click circle; the trigger then
 * reports the hit to BigEgg and sets backing, which turns the swing round. The way back ends in
 * SetWeapon, which restores the exact rest pose, so rounding and speed changes don't add up from
 * strike to strike.
 */
#include "game/breaking_tools/ItemBreaker.h"

#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ItemBreaker)

namespace {
constexpr const char* kSpriteFolder = "Sprites/ItemBreaker/";
constexpr float kHammerDoubleStep = 23;
constexpr float kHammerDoubleMove = 0.165f;

const ItemBreaker::Form kHand{"hand", 1, {2.07f, -1.32f}, 0.2487697f, {0, 0}, {1, 5}, 66.5f};
const ItemBreaker::Form kRubberHammer{"rubberHammer", 2,   {1.57f, 2.95f}, 0.6506973f, {-0.63f, 0.29f},
                                      {1.43f, 1.3f},  -180};
}  // namespace

// Any name other than the hammer's gives the hand's form.
const ItemBreaker::Form& ItemBreaker::FormOf(const std::string& weapon) {
  return weapon == kRubberHammer.name ? kRubberHammer : kHand;
}

void ItemBreaker::awake() {
  spRenderer = getComponent<engine::SpriteRenderer>();
  colliderItem = getComponent<engine::BoxCollider2D>();
  // BigEgg must be found before SetWeapon runs below, since that call hands it the power of the
  // tool.
  bigEggClass = engine::componentOf<BigEgg>(find("BigEgg"));
  if (spRenderer) layerDefault = spRenderer->sortingLayer;
  sounds = gameObject().getComponents<engine::AudioSource>();
  SetWeapon(weaponName);
}

void ItemBreaker::SetWeapon(const std::string& weapon) {
  // A copy, because the name may be replaced below and callers here pass weaponName itself.
  std::string name = weapon;
  if (name.empty()) {
    name = "rubberHammer";
    if (bigEggClass) bigEggClass->hammerVisible = true;
  }
  if (name != kHand.name && name != kRubberHammer.name) {
    log("ItemBreaker: no form for the weapon '" + name + "', using the hand");
    name = kHand.name;
  }
  weaponName = name;
  transform().setRotationZ(0);
  backing = false;
  const Form& form = FormOf(name);
  // The form's power only selects a field: 1 takes power1, otherwise power2 is used, so the
  // strength itself is set in those two.
  int power = form.power == 1 ? power1 : power2;
  ConfigWeapon(power, kSpriteFolder + name, form.rest, form.scale, form.colliderOffset, form.colliderSize,
               form.restRotation);
}

void ItemBreaker::ConfigWeapon(int power, const std::string& sprite, engine::Vec2 rest, float scale,
                               engine::Vec2 colliderOffset, engine::Vec2 colliderSize, float restRotation) {
  // SetWeapon runs after each finished strike, so the sprite is only set when it really changes.
  if (spRenderer && spRenderer->spritePath() != sprite) spRenderer->setSprite(sprite);
  posXIni = rest.x;
  posYIni = rest.y;
  transform().localScale = engine::Vec3(scale, scale, 0);
  if (colliderItem) {
    colliderItem->offset = colliderOffset;
    colliderItem->size = colliderSize;
  }
  transform().setRotationZ(restRotation);
  angle = restRotation;
  angleMax = restRotation;
  velocity = velocityDefault;
  if (bigEggClass) bigEggClass->power = power;
  transform().setPosition(posXIni, posYIni, 0);
}

void ItemBreaker::SetLayerDefault() {
  if (spRenderer) spRenderer->sortingLayer = layerDefault;
}

void ItemBreaker::MoveBy(float dx, float dy) {
  engine::Vec3 p = transform().position();
  transform().setPosition(p.x + dx, p.y + dy, 0);
}

void ItemBreaker::fixedUpdate() {
  if (!move) return;
  bool doubled = bigEggClass && bigEggClass->velocityDouble;
  if (weaponName == kRubberHammer.name)
    SwingHammer(doubled);
  else
    SwingHand(doubled);
}

void ItemBreaker::SwingHand(bool doubled) {
  float dx = doubled ? velocityXBreaker * 2 : velocityXBreaker;
  float dy = doubled ? velocityYBreaker * 2 : velocityYBreaker;
  if (!backing) {
    MoveBy(-dx, dy);
  } else if (posXIni > transform().position().x + velocityXBreaker) {
    MoveBy(dx, -dy);
  } else {
    SetWeapon(weaponName);
    move = false;
  }
}

void ItemBreaker::SwingHammer(bool doubled) {
  // At double speed turn and shift both grow by about 1.65 (14 to 23, 0.1 to 0.165), so the hammer
  // keeps nearly the same path.
  float step = doubled ? kHammerDoubleStep : velocity;
  float d = doubled ? kHammerDoubleMove : factorMove;
  if (!backing) {
    angle += step;
    MoveBy(-d, -d);
    transform().setRotationZ(angle);
    return;
  }
  float next = angle - step;
  // The angle decides when the hammer is back. Four steps of 14 take it from -180 to -124; four
  // steps back reach -180, and the next, -194, ends the strike.
  if (next >= angleIni180) {
    angle = next;
    MoveBy(d, d);
    transform().setRotationZ(angle);
  } else {
    SetWeapon(weaponName);
    move = false;
  }
}

void ItemBreaker::onTriggerEnter(engine::Collider2D& other) {
  if (other.gameObject().name != "CircleClickEgg") return;
  if (weaponName == kRubberHammer.name && !sounds.empty() && sounds[0]) sounds[0]->play();
  if (particlesEgg) particlesEgg->play();
  // From here fixedUpdate takes the return branch; without it the tool would keep moving outward.
  backing = true;
  if (bigEggClass) bigEggClass->CheckEggClick();
}

void ItemBreaker::describe(engine::Fields& f) {
  ENGINE_FIELD(f, weaponName);
  ENGINE_FIELD(f, posXIni);
  ENGINE_FIELD(f, posYIni);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, velocityDefault);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, angleMax);
  ENGINE_FIELD(f, angleIni180);
  ENGINE_FIELD(f, factorMove);
  ENGINE_FIELD(f, velocityXBreaker);
  ENGINE_FIELD(f, velocityYBreaker);
  ENGINE_FIELD(f, move);
  ENGINE_FIELD(f, backing);
  ENGINE_FIELD(f, power1);
  ENGINE_FIELD(f, power2);
  ENGINE_FIELD(f, layerDefault);
  ENGINE_FIELD(f, particlesEgg);
}

}  // namespace game
