/*
 * Keeps the state of the video buttons in their sprites, where alpha doubles as the enabled flag,
 * and draws the counter of watched videos. ShowVideoCount picks the word, sets the digits and then
 * moves the whole group so that it looks centred.
 */
#include "game/ads/VideoButtons.h"

#include <exception>
#include <string>

#include "game/ads/AdsController.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"

namespace game {

bool IsVideoMilestone(int count) {
  // The test is for equality, so a bonus belongs to the exact count, and no count above 100 earns
  // one.
  return count == 5 || count == 15 || count == 30 || count == 50 || count == 100;
}

bool IsVideoButtonEnabled(const engine::GameObject* button) {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(button);
  // The exact compare works because the enabled colour is painted with full alpha; the dimmed one,
  // 70 of 255, is about 0.27.
  return !sr || sr->color.a == 1.0f;
}

void PaintVideoButton(engine::GameObject* button, engine::Color color) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(button)) sr->color = color;
}

void ShowVideoDigit(engine::GameObject* digit, int value) {
  if (auto* n = engine::componentOf<StageNumbers>(digit)) n->numeroEscolhido = value;
}

namespace {

// The word after the count: "1 VIDEO", "2 VIDEOS". It keeps its left edge where the scene put
// it, next to the digits, whichever word it shows.
void ShowVideoWord(engine::GameObject* numbers, int count) {
  engine::GameObject* word = numbers ? numbers->findChild("TextVideos") : nullptr;
  auto* sr = word ? word->getComponent<engine::SpriteRenderer>() : nullptr;
  if (!sr) return;
  const std::string wanted = count == 1 ? "Sprites/Videos/TextVideo" : "Sprites/Videos/TextVideos";
  if (sr->spritePath() == wanted) return;
  const float before = sr->sprite() ? sr->sprite()->worldWidth() : 0.0f;
  sr->setSprite(wanted);
  const float after = sr->sprite() ? sr->sprite()->worldWidth() : 0.0f;
  engine::Vec3 p = word->transform.localPosition;
  // A sprite drawn around its centre grows by half the extra width on each side. Going from width
  // 2.0 to 2.4 at scale 1 moves the word 0.2 to the right, which leaves its left edge in place.
  p.x += 0.5f * (after - before) * word->transform.localScale.x;
  word->transform.localPosition = p;
}

}  // namespace

void ShowVideoCount(int count, engine::GameObject* number1, engine::GameObject* number2,
                    engine::GameObject* number3, engine::GameObject* numbers) {
  ShowVideoWord(numbers, count);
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
  // Exceptions derived from std::exception become a log line and false; others pass through to the
  // caller.
  try {
    return ads->RewardedIsLoaded();
  } catch (const std::exception& e) {
    caller.log(std::string("RewardedIsLoaded failed: ") + e.what());
    return false;
  }
}

}  // namespace game
