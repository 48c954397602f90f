/*
 * Writes the egg row to the preferences store, rebuilds the stage from it and erases it. Row keys
 * are an egg's name plus a suffix, such as Egg03Type; the tool, speed and background have keys of
 * their own. GameplaySaves marks that a record exists: LoadObjects and SaveHammerOnly do nothing
 * without it. awake must run before saving or loading, since it fills the egg list and finds the
 * big egg and the background.
 */
#include "game/stage/ReloadStage.h"

#include "game/creatures/Animal.h"
#include "game/stage/Background.h"
#include "game/stage/BigEgg.h"
#include "game/stage/SmallEgg.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(ReloadStage)

namespace {
constexpr const char* kEggNames[] = {"Egg01", "Egg02", "Egg03", "Egg04", "Egg05",
                                     "Egg06", "Egg07", "Egg08", "Egg09", "Egg10"};
constexpr const char* kRowKeys[] = {"Visible", "Diff", "Type", "Animal"};
}  // namespace

void ReloadStage::awake() {
  eggs.clear();
  // A missing egg is kept as null, so that an index plus 1 remains the egg's number in
  // LoadObjects.
  for (const char* name : kEggNames) eggs.push_back(world().findAny(name));
  bigEggClass = getComponent<BigEgg>();
  if (auto* bg = findWithTag("Background")) backgroundClass = bg->getComponent<Background>();
}

void ReloadStage::SaveObjects() {
  auto& p = prefs();
  p.setString("GameplaySaves", "true");
  for (auto* egg : eggs) {
    if (!egg) continue;
    auto* small = egg->getComponent<SmallEgg>();
    auto* sprite = egg->getComponent<engine::SpriteRenderer>();
    auto* animal = egg->getComponent<Animal>();
    const std::string& n = egg->name;
    // The sorting layer tells whether an egg is still in the row. An egg without a sprite is
    // stored as not visible.
    p.setString(n + "Visible", sprite && sprite->sortingLayer == "Egg" ? "true" : "false");
    if (small) {
      p.setString(n + "Type", toString(small->typeEgg));
      p.setString(n + "Diff", toString(small->difficultEgg));
    }
    p.setString(n + "Animal", animal ? animal->animalChoosed : std::string());
  }
  // These two flags are written only when on, because loading tests whether the key is there and
  // not its value. ClearObjects takes them away.
  if (bigEggClass && bigEggClass->velocityDouble) p.setString("VelocityDouble", "true");
  if (bigEggClass && bigEggClass->hammerVisible) p.setString("HammerVisible", "true");
  if (backgroundClass) p.setString("BackgroundSave", backgroundClass->nameBackground);
}

// Adds the hammer to a record that already exists; it does not start one.
void ReloadStage::SaveHammerOnly() {
  if (prefs().has("GameplaySaves") && bigEggClass && bigEggClass->hammerVisible)
    prefs().setString("HammerVisible", "true");
}

void ReloadStage::LoadObjects() {
  auto& p = prefs();
  if (!p.has("GameplaySaves") || !bigEggClass) return;
  int n = 0;
  for (size_t i = 0; i < eggs.size(); ++i) {
    engine::GameObject* egg = eggs[i];
    if (!egg) continue;
    auto* small = egg->getComponent<SmallEgg>();
    auto* sprite = egg->getComponent<engine::SpriteRenderer>();
    auto* animal = egg->getComponent<Animal>();
    if (!small || !animal) continue;
    const std::string& key = egg->name;
    // A missing key counts as still in the row.
    bool inRow = p.getString(key + "Visible", "true") == "true";
    if (sprite) sprite->sortingLayer = inRow ? "Egg" : "Default";

    TypeEgg type = small->typeEgg;
    // A name that cannot be parsed leaves the egg's current type in place.
    if (parseTypeEgg(p.getString(key + "Type"), type)) small->TypeEgg(type);
    Eggs diff = small->difficultEgg;
    std::string diffName = p.getString(key + "Diff");
    // Only these four difficulties are restored. With any other stored name, golden included, the
    // egg keeps the one it has.
    if ((diffName == "common" || diffName == "medium" || diffName == "rare" || diffName == "mrare") &&
        parseEggs(diffName, diff))
      small->DifficultEgg(diff);

    std::string stored = p.getString(key + "Animal");
    std::string name = animal->ChooseAnimal(stored);
    if (!stored.empty() && animal->DifficultAnimal().empty()) {
      // A name that no list holds (an altered store) would reveal nothing: draw a creature instead.
      log("Saved creature unknown, drawing another: " + stored);
      name = animal->ChooseAnimal("");
    }
    small->animalChoosed = name;

    if (!inRow) {
      ++n;
      // Passes the egg's place in the row and a running count of the revealed ones. If Egg02 and
      // Egg05 were opened, the calls get 2 with 1, then 5 with 2.
      bigEggClass->CreateSmallAnimal(static_cast<int>(i) + 1, name, n);
      small->opened = true;
    } else if (animal->difficultEgg == Eggs::rare) {
      small->CreateParticlesStarsDifficulty();
    }
  }
  // Comes after the loop, when the opened flags and creature names of the row are restored.
  bigEggClass->ChooseNextEgg();
  if (p.has("VelocityDouble")) bigEggClass->IncreaseVelocity(false);
  if (p.has("HammerVisible")) bigEggClass->CreateHammer();
  if (backgroundClass) backgroundClass->ChooseBackground(p.getString("BackgroundSave"));
}

void ReloadStage::ClearObjects() {
  auto& p = prefs();
  for (const char* key : {"GameplaySaves", "BackgroundSave", "VelocityDouble", "HammerVisible"})
    if (p.has(key)) p.remove(key);
  // The keys are built from the fixed names, not from the found objects, so the record is erased
  // even where an egg is missing from the scene.
  for (const char* egg : kEggNames)
    for (const char* suffix : kRowKeys) {
      std::string key = std::string(egg) + suffix;
      if (p.has(key)) p.remove(key);
    }
}

void ReloadStage::describe(engine::Fields& f) { ENGINE_FIELD(f, eggs); }

}  // namespace game
