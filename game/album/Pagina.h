#pragma once
#include "platform/engine/World.h"

namespace game {

// Holds the album page on screen for the life of the scene.
class Pagina : public engine::Component {
 public:
  void describe(engine::Fields& f) override { ENGINE_FIELD(f, numPagina); }

  int numPagina = 0;
};

}  // namespace game
