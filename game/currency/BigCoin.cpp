/*
 * Pulses a counter icon between its resting size and a maximum, and swaps its picture between coin
 * and gem. Coin::Arrive raises an "out" flag in the game manager; fixedUpdate then grows the icon,
 * hands over to the "in" flag, shrinks it back and clears both flags.
 */
#include "game/currency/BigCoin.h"

#include "game/core/GameManager.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(BigCoin)

void BigCoin::awake() {
  sizeDefault = transform().localScale.x;
  spRenderer = getComponent<engine::SpriteRenderer>();
}

void BigCoin::SetGemImage() {
  // Leaving early when the picture is already shown keeps a running pulse from being reset.
  if (!spRenderer || spRenderer->spritePath() == gemImage) return;
  spRenderer->setSprite(gemImage);
  transform().localScale = engine::Vec3(0.44f, 0.44f, 0);
  sizeDefault = 0.44f;
  sizeMax = 0.54f;
}

void BigCoin::SetCoinImage() {
  if (!spRenderer || spRenderer->spritePath() == coinImage) return;
  spRenderer->setSprite(coinImage);
  transform().localScale = engine::Vec3(0.88f, 0.88f, 0);
  sizeDefault = 0.88f;
  sizeMax = 1.1f;
}

void BigCoin::fixedUpdate() {
  GameManager* gm = GameManager::instance();
  if (!gm) return;
  bool coinIcon = gameObject().name == "BigCoin";
  bool& out = coinIcon ? gm->makeZoomCoinOut : gm->makeZoomGemOut;
  bool& in = coinIcon ? gm->makeZoomCoinIn : gm->makeZoomGemIn;
  float maximum = coinIcon ? sizeMax : sizeMaxGem;
  auto& s = transform().localScale;
  // Growth is tested first, so an arrival during the shrinking makes the icon grow again from its
  // current size. From 0.88 to 1.1 at 0.008 a step takes 28 steps.
  if (out) {
    s = engine::Vec3(s.x + velocity, s.y + velocity, 0);
    if (s.x >= maximum) {
      s = engine::Vec3(maximum, maximum, 0);
      out = false;
      in = true;
    }
  } else if (in) {
    s = engine::Vec3(s.x - velocity, s.y - velocity, 0);
    if (s.x <= sizeDefault) {
      out = false;
      in = false;
      gm->playingCoin = false;
      s = engine::Vec3(sizeDefault, sizeDefault, 0);
    }
  }
}

void BigCoin::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sizeDefault);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, sizeMax);
  ENGINE_FIELD(f, sizeMaxGem);
  ENGINE_FIELD(f, spRenderer);
  ENGINE_FIELD(f, gemImage);
  ENGINE_FIELD(f, coinImage);
}

}  // namespace game
