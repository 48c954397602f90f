#pragma once
#include <string>

#include "game/core/Types.h"

namespace engine {
class Fields;
}

namespace game {

// An egg's seven habitat pictures, set in the scene under the names below.
struct EggPictures {
  std::string imageAir, imageGrass, imageIce, imageLand, imageSea, imageWater, imageDesert;

  // The picture of a habitat; null for a value outside the seven.
  const std::string* For(TypeEgg type) const;
  void describe(engine::Fields& f);
};

}  // namespace game
