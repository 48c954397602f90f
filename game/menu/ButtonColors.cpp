#include "game/menu/ButtonColors.h"

namespace game {

engine::Color OwnColor(const engine::GameObject* object) {
  if (!object) return kButtonWhite;
  auto* sr = object->getComponent<engine::SpriteRenderer>();
  return sr ? sr->color : kButtonWhite;
}

void PaintOwnColor(engine::GameObject* object, engine::Color color) {
  if (!object) return;
  if (auto* sr = object->getComponent<engine::SpriteRenderer>()) sr->color = color;
}

void PlayIfPresent(engine::AudioSource* source) {
  if (source) source->play();
}

}  // namespace game
