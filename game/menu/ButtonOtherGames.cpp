/*
 * Cycles a sprite through its images on a timer kept in hourChange.
 */
#include "game/menu/ButtonOtherGames.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonOtherGames)

void ButtonOtherGames::describe(engine::Fields& f) {
  f.field("image1", image1);
  f.field("image2", image2);
  f.field("image3", image3);
  f.field("image4", image4);
  f.field("numImage", numImage);
  f.field("hourChange", hourChange);
}

void ButtonOtherGames::fixedUpdate() {
  float now = static_cast<float>(time());
  if (now - hourChange <= 1.0f) return;
  hourChange = now;
  const std::string* images[] = {&image1, &image2, &image3, &image4};
  // An index outside 0 to 3 would read past the array, so it restarts at 0.
  numImage = numImage < 0 || numImage >= 4 ? 0 : numImage;
  if (auto* sr = getComponent<engine::SpriteRenderer>()) sr->setSprite(*images[numImage]);
  ++numImage;
  if (numImage == 4) {
    numImage = 0;
    // Moving the mark one second ahead lengthens the fourth image's wait: set at time 10, it stays
    // until just past 12.
    hourChange += 1.0f;
  }
}

}  // namespace game
