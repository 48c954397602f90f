#pragma once
// game/album: the collection album: its pages and arrows, the found counter, the creature detail view.
#include "platform/engine/World.h"

namespace game {

class Pagina;
class Trovary;

// The album's page arrows, on "ButtonLeft" and "ButtonRight".
class ButtonNav : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  Pagina* paginaClass = nullptr;
  engine::GameObject* buttonLeft = nullptr;
  engine::GameObject* buttonRight = nullptr;
  Trovary* trovaryClass = nullptr;
  engine::AudioSource* som = nullptr;
};

}  // namespace game
