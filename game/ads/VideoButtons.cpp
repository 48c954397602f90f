#include "game/ads/VideoButtons.h"

#include <exception>
#include <string>

#include "game/ads/AdsController.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"

namespace game {

bool IsVideoMilestone(int count) {
  return count == 5 || count == 15 || count == 30 || count == 50 || count == 100;
}

bool IsVideoButtonEnabled(const engine::GameObject* button) {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(button);
  return !sr || sr->color.a == 1.0f;
}

void PaintVideoButton(engine::GameObject* button, engine::Color color) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(button)) sr->color = color;
}

void ShowVideoDigit(engine::GameObject* digit, int value) {
  if (auto* n = engine::componentOf<StageNumbers>(digit)) n->numeroEscolhido = value;
}

void ShowVideoCount(int count, engine::GameObject* number1, engine::GameObject* number2,
                    engine::GameObject* number3, engine::GameObject* numbers) {
  ShowVideoDigit(number1, DigitOf(count, 1));
  float x = -0.39f;
  if (count >= 10) {
    ShowVideoDigit(number2, DigitOf(count, 2));
    x = -0.15f;
  } else {
    ShowVideoDigit(number2, -1);
  }
  if (count >= 100) {
    ShowVideoDigit(number3, DigitOf(count, 3));
    x = 0.0f;
  } else {
    ShowVideoDigit(number3, -1);
  }
  if (numbers) {
    engine::Vec3 p = numbers->transform.position();
    numbers->transform.setPosition(x, p.y, 0.0f);
  }
}

bool VideoLoaded(const engine::Component& caller, AdsController* ads) {
  if (!ads) return false;
  try {
    return ads->RewardedIsLoaded();
  } catch (const std::exception& e) {
    caller.log(std::string("RewardedIsLoaded failed: ") + e.what());
    return false;
  }
}

}  // namespace game
