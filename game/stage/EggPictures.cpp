/*
 * Maps a habitat value to its picture name and registers the seven names as scene fields.
 */
#include "game/stage/EggPictures.h"

#include "platform/engine/Fields.h"

namespace game {

const std::string* EggPictures::For(TypeEgg type) const {
  // In the order of the habitat values.
  const std::string* pictures[] = {&imageAir, &imageGrass, &imageIce,   &imageLand,
                                   &imageSea, &imageWater, &imageDesert};
  // The value is used as an index, so the array must keep the enum's order. Anything outside 0 to
  // 6 gives null instead of reading past the array.
  const int t = static_cast<int>(type);
  return t >= 0 && t < 7 ? pictures[t] : nullptr;
}

void EggPictures::describe(engine::Fields& f) {
  ENGINE_FIELD(f, imageAir);
  ENGINE_FIELD(f, imageGrass);
  ENGINE_FIELD(f, imageIce);
  ENGINE_FIELD(f, imageLand);
  ENGINE_FIELD(f, imageSea);
  ENGINE_FIELD(f, imageWater);
  ENGINE_FIELD(f, imageDesert);
}

}  // namespace game
