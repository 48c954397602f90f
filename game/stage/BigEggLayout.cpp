// Screen fitting, background choice, music and the leaf collectors.
#include <cstdio>

#include "game/stage/Background.h"
#include "game/stage/BigEgg.h"

namespace game {

namespace {
constexpr float kTopRowY = 1.281f;
constexpr float kMiddleRowY = -0.828f;
constexpr float kBottomRowY = -2.937f;
constexpr float kEggPlayY = 0.34f;
}  // namespace

// Builds the background's name and, as a side effect, stores its habitats in typesBackground,
// which ChooseBonusAnimal reads later.
std::string BigEgg::GetBackgroundName() {
  int count = qtdBackgrounds > 0 ? qtdBackgrounds : 32;
  int b = 0;
  if (numeroFase % 100 == 0 || numeroFaseReal > 0) {
    b = Background::kBackgrounds;
  } else {
    // Backgrounds cycle from 1 to count, with a remainder of 0 standing for the last: with 32 of
    // them, stage 32 uses 32 and stage 33 uses 1.
    b = numeroFase % count;
    if (b == 0) b = count;
  }
  const std::vector<std::string>* list = backgroundClass ? &backgroundClass->ListNames() : nullptr;
  typesBackground =
      list && b >= 1 && b <= static_cast<int>(list->size()) ? (*list)[static_cast<size_t>(b - 1)] : "";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", b);
  return std::string(digits) + "-" + typesBackground;
}

// Returns a position in musics. Background 5 reads the fourth entry, 2; numbers outside 2 to 18
// give 0.
int BigEgg::MusicIndex(int numBackground) {
  static const int kMusic[] = {9, 5, 1, 2, 10, 1, 3, 4, 2, 2, 2, 2, 7, 1, 6, 1, 11};  // backgrounds 2 to 18
  return numBackground >= 2 && numBackground <= 18 ? kMusic[numBackground - 2] : 0;
}

void BigEgg::DimensionaTela() {
  try {
    // The height of egg04 tells whether the rows still need placing, so the full layout is not
    // repeated once it stands at kTopRowY.
    if (egg04 && egg04->transform.position().y != kTopRowY) {
      for (auto* egg : {egg04, egg05}) SetY(egg, kTopRowY);
      for (auto* egg : {egg06, egg07}) SetY(egg, kMiddleRowY);
      for (auto* egg : {egg08, egg09, egg10}) SetY(egg, kBottomRowY);
      float y = PanelVisible() ? 0.0f : kEggPlayY;
      SetY(&gameObject(), y);
      posYZibbet = y;
      SetY(animal, posYZibbet);
      posYNomeZibbet = -1.83f;
      SetY(nameAnimal, posYNomeZibbet);
      // Small copies are matched by the exact height of their old row. The eggs have to move
      // first, since each copy takes its egg's new height.
      for (auto* part : findAllWithTag("ZibbetSmallParte")) {
        float py = part->transform.position().y;
        if (py == 1.06f)
          SetY(part, egg04->transform.position().y);
        else if (py == -1.27f && egg06)
          SetY(part, egg06->transform.position().y);
        else if (py == -3.6f && egg08)
          SetY(part, egg08->transform.position().y);
      }
      SetY(progressBar, -7.938f);
      if (numberClicksEgg) numberClicksEgg->transform.setPosition(0, 3.2f, 0);
    } else if (transform().position().y == 0 && !PanelVisible()) {
      SetY(&gameObject(), kEggPlayY);
    }
    // Comes after the moves because factorY depends on the egg's final height.
    UpdateFactorY();
  } catch (const std::exception& e) {
    log(std::string("DimensionaTela: ") + e.what());
  }
}

void BigEgg::UpdateFactorY() { factorY = transform().position().y == 0 ? 0.5f : 0.64f; }

void BigEgg::PlayMusic() {
  for (auto* m : musics)
    if (m && m->isPlaying()) m->stop();
  int index = MusicIndex(backgroundClass ? backgroundClass->numBackground : 0);
  // An index past the list or an empty slot leaves the scene without music, as the others have
  // just been stopped.
  if (index < static_cast<int>(musics.size()) && musics[static_cast<size_t>(index)])
    musics[static_cast<size_t>(index)]->play();
}

void BigEgg::EnableObjectCollectors(bool enable) {
  for (auto* c : {collectorTop, collectorLeft, collectorRight})
    if (c) c->setActive(enable);
}

}  // namespace game
