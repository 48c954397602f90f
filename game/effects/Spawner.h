#pragma once
#include "platform/engine/World.h"

namespace game {

class BigEgg;
class CameraScript;
class Folha;

// Drops copies of the leaf "Folha" from the top of the screen during golden stages, faster
// at each leaf stage.
class Spawner : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Seconds between leaves for a leaf stage; any other stage keeps `current`.
  static float IntervalFor(float etapaFolhas, float current);

  float horaFolha = 0;
  float tempoFolha = 0.1f;
  CameraScript* cameraClass = nullptr;
  engine::GameObject* folha = nullptr;
  engine::GameObject* folhaPai = nullptr;
  Folha* newFolhaClass = nullptr;
  engine::GameObject* bigEgg = nullptr;
  BigEgg* bigEggClass = nullptr;
};

}  // namespace game
