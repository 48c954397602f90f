#pragma once
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace game {

class BigEgg;

// The tool that strikes the big egg: the pointing hand, or the rubber hammer once granted.
// A strike swings until its collider touches "CircleClickEgg", then swings back to rest.
class ItemBreaker : public engine::Component {
 public:
  // One form of the tool: what SetWeapon applies.
  struct Form {
    const char* name;
    int power;
    engine::Vec2 rest;
    float scale;
    engine::Vec2 colliderOffset;
    engine::Vec2 colliderSize;
    float restRotation;
  };
  static const Form& FormOf(const std::string& weapon);

  void awake() override;
  void fixedUpdate() override;
  void onTriggerEnter(engine::Collider2D& other) override;
  void describe(engine::Fields& f) override;

  // "" grants the rubber hammer and records that the player holds it.
  void SetWeapon(const std::string& weapon = "");
  void ConfigWeapon(int power, const std::string& sprite, engine::Vec2 rest, float scale,
                    engine::Vec2 colliderOffset, engine::Vec2 colliderSize, float restRotation);
  void SetLayerDefault();

  std::string weaponName = "hand";
  float posXIni = 0, posYIni = 0;
  float velocity = 14;
  float velocityDefault = 14;
  float angle = 0;
  float angleMax = 0;
  float angleIni180 = -180;
  float factorMove = 0.1f;
  float velocityXBreaker = 0.2f, velocityYBreaker = 0.08f;
  bool move = false;
  bool backing = false;
  int power1 = 1, power2 = 2;
  std::string layerDefault;
  std::vector<engine::AudioSource*> sounds;
  engine::ParticleSystem* particlesEgg = nullptr;
  engine::SpriteRenderer* spRenderer = nullptr;
  engine::BoxCollider2D* colliderItem = nullptr;
  BigEgg* bigEggClass = nullptr;

 private:
  void SwingHand(bool doubled);
  void SwingHammer(bool doubled);
  void MoveBy(float dx, float dy);
};

}  // namespace game
