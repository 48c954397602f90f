/*
 * Picks a habitat's picture name by the type's numeric value; callers must handle null, as
 * SmallEgg does by falling back to grass.
 */
#include "game/stage/EggPictures.h"

#include "platform/engine/Fields.h"

namespace game {

const std::string* EggPictures::For(TypeEgg type) const {
  // In the order of the habitat values.
  const std::string* pictures[] = {&imageAir, &imageGrass, &imageIce,   &imageLand,
                                   &imageSea, &imageWater, &imageDesert};
  const int t = static_cast<int>(type);
  // The range test guards the array: 2 gives imageIce, 7 gives null.
  return t >= 0 && t < 7 ? pictures[t] : nullptr;
}

void EggPictures::describe(engine::Fields& f) {
  f.field("imageAir", imageAir);
  f.field("imageGrass", imageGrass);
  f.field("imageIce", imageIce);
  f.field("imageLand", imageLand);
  f.field("imageSea", imageSea);
  f.field("imageWater", imageWater);
  f.field("imageDesert", imageDesert);
}

}  // namespace game
