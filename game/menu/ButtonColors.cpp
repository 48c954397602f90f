/*
 * Reads and sets a sprite's colour and plays sounds, tolerating missing parts.
 */
#include "game/menu/ButtonColors.h"

#include "platform/engine/Lookup.h"
namespace game {

engine::Color OwnColor(const engine::GameObject* object) {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(object);
  // White passes the callers' tests for alpha 1 or red 1, so a button without a sprite stays
  // pressable.
  return sr ? sr->color : kButtonWhite;
}

void PaintOwnColor(engine::GameObject* object, engine::Color color) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(object)) sr->color = color;
}

void PlayIfPresent(engine::AudioSource* source) {
  if (source) source->play();
}

}  // namespace game
