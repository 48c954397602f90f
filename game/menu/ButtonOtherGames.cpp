/*
 * Cycles a sprite through four images, with numImage as the next one to show and hourChange as the
 * time of the last change.
 */
#include "game/menu/ButtonOtherGames.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonOtherGames)

void ButtonOtherGames::describe(engine::Fields& f) {
  ENGINE_FIELD(f, image1);
  ENGINE_FIELD(f, image2);
  ENGINE_FIELD(f, image3);
  ENGINE_FIELD(f, image4);
  ENGINE_FIELD(f, numImage);
  ENGINE_FIELD(f, hourChange);
}

void ButtonOtherGames::fixedUpdate() {
  float now = static_cast<float>(time());
  if (now - hourChange <= 1.0f) return;
  hourChange = now;
  const std::string* images[] = {&image1, &image2, &image3, &image4};
  // A value set from outside may be out of range; it falls back to 0 before it indexes the array.
  numImage = numImage < 0 || numImage >= 4 ? 0 : numImage;
  if (auto* sr = getComponent<engine::SpriteRenderer>()) sr->setSprite(*images[numImage]);
  ++numImage;
  if (numImage == 4) {
    numImage = 0;
    // Dates the change a second ahead: a fourth image shown at 10 stays until just after 12.
    hourChange += 1.0f;
  }
}

}  // namespace game
