#pragma once
#include "platform/engine/World.h"

namespace game {

// The play scene's camera: its x is the screen centre every layout step uses.
class CameraScript : public engine::Component {
 public:
  void describe(engine::Fields& f) override;

  float PosXCenterTela() const;
  void StopCamera() { velocidadeTela = 0; }

  float velocidadeTela = 0;
  float velocidadeDefault = 0;
};

}  // namespace game
