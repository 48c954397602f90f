/*
 * Holds the animal catalogue and picks animals from it, by name or by chance. A name such as
 * "duck-0001-LW" ends in letters for the places the animal lives in, and its list (common, middle,
 * rare or special) sets the difficulty. ChooseAnimal leads the work: it gathers candidates, picks
 * one, derives habitat, difficulty and egg type from the name, and starts the drawing. The album
 * uses the same component for its full and found lists. The chosen name is shared state, which the
 * drawing, the voice and the special check read later.
 */
#include "game/creatures/Animal.h"

#include <algorithm>
#include <exception>

#include "game/creatures/Voices.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(Animal)

namespace {

// The catalogue, spelled as the assets and the stored keys spell it.
const std::vector<std::string> kCommon = {
    "ant-0001-GD",     "bee-0001-GA",        "bee-0002-GA",        "bird-0001-A",     "butterfly-0001-GLA",
    "cat-0001-L",      "caterpillar-0001-G", "caterpillar-0002-G", "cock-0001-L",     "dog-0001-L",
    "dog-0002-L",      "dragon_fly-0001-GW", "dragon_fly-0002-GW", "duck-0001-LW",    "duck-0002-LW",
    "firefly-0001-G",  "fish-0001-SW",       "fish-0002-SW",       "fish-0003-SW",    "fish-0004-SW",
    "fish-0005-SW",    "fish-0006-SW",       "fish-0007-SW",       "fly-0001-GD",     "frog-0001-LW",
    "goat-0001-L",     "horse-0001-L",       "ladybug-0001-G",     "monkey-0001-L",   "monkey-0002-L",
    "parrot-0001-A",   "pig-0001-L",         "pig-0002-L",         "rabit-0001-L",    "salamander-0001-GLD",
    "sheep-0001-L",    "snail-0001-L",       "snail-0002-L",       "snail-0003-L",    "snail-0004-L",
    "squirrel-0001-L", "turtle-0001-LSW",    "turtle-0002-LSW",    "turtle-0003-LSW", "turtle-0004-LSW"};
const std::vector<std::string> kMiddle = {
    "alligator-0001-LW", "alligator-0002-LW", "macaw-0001-A",     "camel-0001-LD",     "cow-0001-L",
    "cow-0002-L",        "crab-0001-SW",      "crab-0002-SW",     "cuttlefish-0001-S", "deer_baby-0001-L",
    "deer-0001-L",       "deer-0002-L",       "flamingo-0001-LW", "flamingo-0002-LW",  "fox-0001-L",
    "fox-0002-L",        "gnu-0001-L",        "hedgehog-0001-L",  "kangarro-0001-L",   "koala-0001-L",
    "lizard-0001-LD",    "lizard-0002-LD",    "lobster-0001-S",   "ostrich-0001-L",    "owl-0001-AL",
    "oyster-0001-S",     "penguin-0001-IS",   "seahorse-0001-S",  "seal-0001-IS",      "shrimp-0001-SW",
    "snake-0001-LD",     "snake-0002-LD",     "starfish-0001-S",  "starfish-0002-S",   "swordfish-0001-S",
    "swordfish-0002-S",  "walrus-0001-IS",    "wolf-0001-LD",     "zebra-0001-L",      "zebra-0002-L"};
const std::vector<std::string> kRare = {
    "bear-0001-L",    "bear-0002-L",     "beaver-0001-L",     "dolphin-0001-S", "eagle-0001-A",
    "eel-0001-SW",    "elephant-0001-L", "elephant-0002-L",   "giraffe-0001-L", "giraffe-0002-L",
    "hippo-0001-LW",  "leopard-0001-L",  "lion-0001-L",       "lion-0002-L",    "octopus-0001-S",
    "octopus-0002-S", "panther-0001-L",  "polar_bear-0001-I", "rhino-0001-L",   "rhino-0002-L",
    "shark-0001-S",   "shark-0002-S",    "tiger-0001-L",      "tiger-0002-L",   "whale-0001-S"};
// ListForDraw has no letter for this group. It is added by the letter "E" or by asking for the
// full catalogue.
const std::vector<std::string> kSpecial = {"shark-0003-S", "triceratops-0001-L", "brachiosaurus-0001-L",
                                           "orca-0001-SI", "mammoth-0001-IL",    "peacock-0001-AL",
                                           "panda-0001-L"};

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

void Animal::awake() { InitializeVariables(); }

// Appends and never clears, so calling it twice with the same list gives doubles.
void Animal::AddToList(std::vector<std::string>& listType, const std::vector<std::string>& list) {
  listType.insert(listType.end(), list.begin(), list.end());
}

// Fills the four group lists once. The methods that build lists or choose call it first, so they
// work even before awake. The flag matters: a second pass would empty listFull and listAnimalsUser
// while they are in use.
void Animal::InitializeVariables() {
  if (listsCreated_) return;
  listsCreated_ = true;
  spRenderer = getComponent<engine::SpriteRenderer>();
  // A copy of a live object arrives with its source's lists; every component owns fresh ones.
  for (auto* l : {&listCommon, &listMiddle, &listRare, &listSpecial, &listFull, &listAnimalsUser}) l->clear();
  AddToList(listCommon, kCommon);
  AddToList(listMiddle, kMiddle);
  AddToList(listRare, kRare);
  AddToList(listSpecial, kSpecial);
}

std::string Animal::ChooseAnimal(const std::string& nameAnimal) { return ChooseAnimal("", "", nameAnimal); }

std::string Animal::ChooseAnimal(const std::string& typesBackground, const std::string& nameList) {
  return ChooseAnimal(typesBackground, nameList, "");
}

// Splits a draw between 0 and 1 into half common, three tenths middle and the rest rare: 0.5 gives
// "C", 0.6 gives "M" and 0.9 gives "R".
std::string Animal::ListForDraw(float r) {
  if (r <= 0.5f) return "C";
  if (r <= 0.8f) return "M";
  return "R";
}

// Keeps the names that live in one of the background's places; an empty background keeps the whole
// list.
std::vector<std::string> Animal::Candidates(const std::vector<std::string>& listFull,
                                            const std::string& typesBackground) {
  if (typesBackground.empty()) return listFull;
  std::vector<std::string> out;
  for (const auto& name : listFull) {
    std::string own = GetAnimalTypes(name);
    // A name goes in once per matching letter. For background "LW", "duck-0001-LW" is added twice
    // and "cat-0001-L" once, so the duck is twice as likely to be drawn.
    for (char code : typesBackground)
      if (own.find(code) != std::string::npos) out.push_back(name);
  }
  return out;
}

// The other two overloads end here. A given name wins over background and list; without one, an
// empty list letter is drawn by chance.
std::string Animal::ChooseAnimal(const std::string& typesBackground, const std::string& nameList,
                                 const std::string& nameAnimal) {
  InitializeVariables();
  std::vector<std::string> candidates;
  if (!nameAnimal.empty()) {
    // The name is not checked against the catalogue. An unknown one is still chosen, and
    // difficultEgg then keeps its former value.
    candidates.push_back(nameAnimal);
  } else {
    std::string list = nameList.empty() ? ListForDraw(random().value()) : nameList;
    candidates = Candidates(CreateListAnimalsFull(list), typesBackground);
  }
  if (candidates.empty()) {
    // Only an unknown list letter or a background no animal lives in gets here.
    log("ChooseAnimal: no animal for background \"" + typesBackground + "\" and list \"" + nameList + "\"");
    // Nothing has changed at this point, so the caller gets the previous choice back.
    return animalChoosed;
  }
  animalChoosed = candidates[static_cast<size_t>(random().range(0, static_cast<int>(candidates.size())))];
  // The order counts: DifficultAnimal and RenderAnimal read animalChoosed, and TypeAnimal reads
  // typesAnimal, so both must be set first.
  typesAnimal = GetAnimalTypes(animalChoosed);
  DifficultAnimal();
  TypeAnimal();
  startRoutine(RenderAnimal());
  return animalChoosed;
}

// Adds the group for "C", "M", "R" or "E", or all four when the letter is empty. The result is a
// reference to listFull itself, which later calls change, so a caller that keeps the list should
// copy it as the album does.
std::vector<std::string>& Animal::CreateListAnimalsFull(const std::string& nameList) {
  InitializeVariables();
  if (nameList.empty() || nameList == "C") AddToList(listFull, listCommon);
  if (nameList.empty() || nameList == "M") AddToList(listFull, listMiddle);
  if (nameList.empty() || nameList == "R") AddToList(listFull, listRare);
  if (nameList.empty() || nameList == "E") AddToList(listFull, listSpecial);
  // The album takes an animal's place from this order. Sorted by name, "alligator-0001-LW" comes
  // first and fills slot 1 of page 0.
  std::sort(listFull.begin(), listFull.end());
  return listFull;
}

std::vector<std::string>& Animal::CreateListAnimalsUser() {
  InitializeVariables();
  if (listFull.empty()) CreateListAnimalsFull();
  // An animal counts as found when the store has a key with its exact name, whatever the value.
  // Renaming a catalogue entry would therefore lose what players have found.
  for (const auto& name : listFull)
    if (prefs().has(name)) listAnimalsUser.push_back(name);
  return listAnimalsUser;
}

// Returns what follows the second dash: "dragon_fly-0001-GW" gives "GW". Words inside an animal's
// name are joined by underscores, because a dash there would shift the split. With one dash the
// text after it is returned, with none the whole name.
std::string Animal::GetAnimalTypes(const std::string& name) {
  auto first = name.find('-');
  if (first == std::string::npos) return name;
  std::string rest = name.substr(first + 1);
  auto second = rest.find('-');
  return second == std::string::npos ? rest : rest.substr(second + 1);
}

// Tries the lists in turn, sets difficultEgg from the first that holds the chosen animal and
// returns that group's label. For a name in no list it returns an empty label and leaves
// difficultEgg alone.
std::string Animal::DifficultAnimal() {
  InitializeVariables();
  if (contains(listCommon, animalChoosed)) {
    difficultEgg = Eggs::common;
    return "COMUNS";
  }
  if (contains(listMiddle, animalChoosed)) {
    difficultEgg = Eggs::medium;
    return "MEDIOS";
  }
  if (contains(listRare, animalChoosed)) {
    difficultEgg = Eggs::rare;
    return "RAROS";
  }
  if (contains(listSpecial, animalChoosed)) {
    difficultEgg = Eggs::golden;
    return "ESPECIAIS";
  }
  return "";
}

// Translates one habitat letter. An unknown letter returns false and leaves out untouched, so
// TypeAnimal then keeps the former egg type.
bool Animal::TypeEggForCode(char code, TypeEgg& out) {
  switch (code) {
    case 'A':
      out = TypeEgg::Air;
      return true;
    case 'G':
      out = TypeEgg::Grass;
      return true;
    case 'I':
      out = TypeEgg::Ice;
      return true;
    case 'L':
      out = TypeEgg::Land;
      return true;
    case 'S':
      out = TypeEgg::Sea;
      return true;
    case 'W':
      out = TypeEgg::Water;
      return true;
    case 'D':
      out = TypeEgg::Desert;
      return true;
    default:
      return false;
  }
}

void Animal::TypeAnimal() {
  // With no letters there is nothing to draw from, and indexing the text below would be out of
  // range.
  if (typesAnimal.empty()) return;
  // One letter is picked by chance, so "turtle-0001-LSW" may come from a land, sea or water egg.
  char code = typesAnimal[static_cast<size_t>(random().range(0, static_cast<int>(typesAnimal.size())))];
  TypeEggForCode(code, typeEgg);
}

engine::Routine Animal::RenderAnimal() {
  try {
    engine::GameObject* target = find("Animal");
    engine::SpriteRenderer* sr = engine::componentOf<engine::SpriteRenderer>(target);
    // The scene's "Animal" object is drawn on first; this component's own renderer is used only
    // when that object gives none.
    if (!sr) sr = getComponent<engine::SpriteRenderer>();
    // The throw lands in the handler below, so a missing renderer is logged and the routine still
    // ends normally.
    if (!sr) throw std::runtime_error("no sprite drawer");
    sr->setSprite("Sprites/Animals/" + animalChoosed);
  } catch (const std::exception&) {
    log("Falha no evento RenderAnimal!");
  }
  // This await is what makes the function a coroutine, as the body has no other; the routine ends
  // once it resumes.
  co_await engine::nextFrame();
}

void Animal::PlayVoice() {
  Voices* voices = Voices::instance();
  float length = voices ? voices->PlayVoice(animalChoosed) : 0.0f;
  // Half a unit of time is added after the voice. Without a Voices instance the length is 0 and
  // timeEffect becomes 0.5.
  timeEffect = length + 0.5f;
}

// Stops the voice by the current name, so call it before choosing another animal.
void Animal::StopVoice() {
  if (Voices* voices = Voices::instance()) voices->StopVoice(animalChoosed);
}

// This const check can't fill the lists itself; on a new component it is false until
// InitializeVariables has run.
bool Animal::EhEspecial() const { return contains(listSpecial, animalChoosed); }

void Animal::describe(engine::Fields& f) {
  ENGINE_FIELD(f, animalChoosed);
  ENGINE_FIELD(f, spRenderer);
  ENGINE_FIELD(f, difficultEgg);
  ENGINE_FIELD(f, typesAnimal);
  ENGINE_FIELD(f, typeEgg);
  ENGINE_FIELD(f, listCommon);
  ENGINE_FIELD(f, listMiddle);
  ENGINE_FIELD(f, listRare);
  ENGINE_FIELD(f, listSpecial);
  ENGINE_FIELD(f, listFull);
  ENGINE_FIELD(f, listAnimalsUser);
  ENGINE_FIELD(f, timeEffect);
  ENGINE_FIELD(f, numEgg);
}

}  // namespace game
