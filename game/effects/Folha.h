#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class CameraScript;

// One falling leaf: a random picture, gravity and start angle; drifts sideways and turns.
// The source leaf named "Folha" stays still; its copies fall.
class Folha : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Drifts away from the screen's centre; a leaf exactly at the centre drifts right.
  void DefinePosicao();

  std::string folha1, folha2, folha3;
  engine::SpriteRenderer* spRenderer = nullptr;
  float posXInicial = 0;
  float velocidade1 = 0.03f;
  float velocidade2 = 0.06f;
  float angle = 0;
  bool rightDirection = true;
  CameraScript* cameraClass = nullptr;

 private:
  // Wholly under the bottom edge of the camera's view.
  bool BelowView() const;
  bool IsSource() const { return gameObject().name == "Folha"; }
};

}  // namespace game
