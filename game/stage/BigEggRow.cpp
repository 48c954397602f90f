// The row of small eggs: the creatures of a stage and the choice of the next egg.
#include <cctype>

#include "game/creatures/Animal.h"
#include "game/stage/BigEgg.h"
#include "game/stage/SmallEgg.h"
#include "platform/engine/Lookup.h"

namespace game {

// The number is one-based, so egg 2 reads index 1 and gives "M", and egg 9 gives "R". Numbers
// outside 1 to 10, including the 0 that ChooseAllAnimals passes for a name without digits, give an
// empty letter instead of reading past the table.
std::string BigEgg::Stage1ListLetter(int eggNumber) {
  static const char* const kLetters[] = {"C", "M", "C", "C", "C", "M", "M", "C", "R", "C"};
  return eggNumber >= 1 && eggNumber <= 10 ? kLetters[eggNumber - 1] : "";
}

void BigEgg::ChooseAllAnimals() {
  for (auto* egg : smallEggs) {
    SmallEgg* small = engine::componentOf<SmallEgg>(egg);
    if (!small) continue;
    std::string letter;
    if (numeroFase == 1) {
      const std::string& name = egg->name;
      int number = 0;
      // The size test comes first so that name[3] and name[4] exist. "Egg07" gives 0 * 10 + 7 = 7.
      if (name.size() >= 5 && std::isdigit(static_cast<unsigned char>(name[3])) &&
          std::isdigit(static_cast<unsigned char>(name[4])))
        number = (name[3] - '0') * 10 + (name[4] - '0');
      letter = Stage1ListLetter(number);
    }
    small->ChooseAnimal(typesBackground, letter);
  }
}

// A given egg is taken as it is, without the filters or the opened test. Otherwise the draw is
// among unopened eggs that match the type and are not eggNot. False means that nothing was chosen.
bool BigEgg::ChooseEggOpen(const std::string& type, engine::GameObject* egg, engine::GameObject* eggNot) {
  if (stageBonus || faseGolden) return false;
  engine::GameObject* chosen = egg;
  if (!chosen) {
    std::vector<engine::GameObject*> candidates, unopened;
    for (auto* e : smallEggs) {
      SmallEgg* small = engine::componentOf<SmallEgg>(e);
      if (!small || small->opened) continue;
      unopened.push_back(e);
      if ((type.empty() || toString(small->difficultEgg) == type) && e != eggNot) candidates.push_back(e);
    }
    // An altered row may leave no egg that passes the filters: any unopened egg then plays.
    if (candidates.empty()) candidates = unopened;
    if (candidates.empty()) return false;
    chosen = candidates[static_cast<size_t>(random().range(0, static_cast<int>(candidates.size())))];
  }
  SmallEgg* small = engine::componentOf<SmallEgg>(chosen);
  if (!small) return false;
  small->opened = true;
  // In stage 1 the big egg keeps its current hit count instead of taking the small egg's.
  if (numeroFase > 1) qtdeClicksOpen = small->qtdeClicksOpen;
  smallEgg = chosen;
  if (animalClass) {
    auto* own = chosen->getComponent<Animal>();
    // The name on the egg's own Animal wins; the SmallEgg copy serves when that component is
    // missing.
    animalClass->ChooseAnimal(own ? own->animalChoosed : small->animalChoosed);
  }
  small->shakeSelected = true;
  const std::string* picture = pictures.For(small->typeEgg);
  if (spRenderer && picture) spRenderer->setSprite(*picture);
  typeEgg = small->typeEgg;
  if (small->difficultEgg == Eggs::rare) CreateParticlesStarsDifficulty();
  RefreshLabelClicks(true);
  qtdeCoinsEgg = small->qtdeCoins;
  return true;
}

// Stage 1 holds egg09 back until numEggOpening is 6 and then names it directly. Before that it is
// passed as eggNot, which still lets it play if no other unopened egg is left.
bool BigEgg::ChooseNextEgg() {
  if (numeroFase != 1) return ChooseEggOpen();
  if (numEggOpening == 6) return ChooseEggOpen(egg09);
  return ChooseEggOpen("", nullptr, egg09);
}

void BigEgg::InactiveSmallEggs() {
  for (auto** egg : RowEggs())
    if (*egg) (*egg)->setActive(false);
  // The component pointers are nulled, while the row's object pointers stay set and their objects
  // are just inactive.
  for (auto** small : RowEggClasses()) *small = nullptr;
  smallEggs.clear();
}

// Unlike InactiveSmallEggs, this keeps the objects active and listed, and resets their layer,
// creature name and tilt.
void BigEgg::RemoveSmallEggs() {
  for (auto* egg : smallEggs) {
    if (!egg) continue;
    SetLayer(egg, "Default");
    if (auto* a = egg->getComponent<Animal>()) a->animalChoosed = "";
    egg->transform.setRotationZ(0);
  }
}

void BigEgg::CreateParticlesStarsDifficulty() {
  particlesDifObject = CreateDifficultySparkle(gameObject(), 1.5f);
}

void BigEgg::DestroyParticle() {
  if (particlesDifObject) world().destroy(particlesDifObject);
  // Clearing the pointer makes a second call harmless to an object already destroyed.
  particlesDifObject = nullptr;
}

}  // namespace game
