#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// An animated picture: four images in turn, a second each, the last one about two.
class ButtonOtherGames : public engine::Component {
 public:
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  std::string image1, image2, image3, image4;
  int numImage = 0;
  float hourChange = 0;
};

}  // namespace game
