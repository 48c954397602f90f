#pragma once
#include <vector>

#include "platform/engine/World.h"

namespace game {

class BigEgg;

// The leaf particle shower of golden stages, denser at each level.
class Leaves : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void SetQtdLeaves(int level);

  engine::GameObject* particlesLeavesObject = nullptr;
  engine::ParticleSystem* particlesLeaves = nullptr;
  BigEgg* bigEggClass = nullptr;
  int levelLeaves = 1;
  std::vector<engine::AudioSource*> somFolhas;

 private:
  bool ShowerOver() const;
};

}  // namespace game
