#pragma once
#include <vector>

#include "game/core/Types.h"
#include "platform/engine/World.h"

namespace game {

class GameCoins;
class GameGems;

// One flying coin or gem: flies from where it was earned to the counter's icon and is
// counted there.
class Coin : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Arrival bookkeeping: +1 or -1 on the stored total, never below 0, then the counter.
  void UpdateQtdeTotalCoins(int value);
  void UpdateQtdeTotalGems(int value);

  engine::GameObject* gameCoins = nullptr;
  engine::GameObject* gameGems = nullptr;
  engine::GameObject* bigCoin = nullptr;
  engine::GameObject* destination = nullptr;
  engine::GameObject* origin = nullptr;
  float velocity = 0.001f;
  float accelY = 0.0013f;
  float angle = 0;
  std::vector<engine::AudioSource*> sounds;
  engine::ParticleSystem* particleCoinsIni = nullptr;
  engine::ParticleSystem* particleCoinsEnd = nullptr;
  engine::ParticleSystem* particleGemsIni = nullptr;
  engine::ParticleSystem* particleGemsEnd = nullptr;
  bool rightDirection = true;
  bool increaseValue = true;
  bool spin = true;
  bool move = true;
  GameCoins* gameCoinsClass = nullptr;
  GameGems* gameGemsClass = nullptr;
  TypeCoin typeCoin = TypeCoin::coin;

 private:
  void PlaySound(size_t index);
  engine::ParticleSystem* IniParticles() const;
  engine::ParticleSystem* EndParticles() const;
  void Arrive();
};

}  // namespace game
