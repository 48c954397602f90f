/*
 * Runs the collection album scene. awake finds the scene objects and copies two name lists from
 * the Animal component: the whole catalogue, and the part of it that the preferences hold. start
 * then fills the slots of the current page, sets the counter and notes the time, so it depends on
 * what awake gathered. The fixed step fades a black panel away and then lights the exit buttons.
 * Both exits add the length of the stay to a stored total before they load the next scene.
 */
#include "game/album/Trovary.h"

#include <algorithm>
#include <exception>

#include "game/album/Detail.h"
#include "game/album/Pagina.h"
#include "game/core/GameManager.h"
#include "game/core/Types.h"
#include "game/creatures/Animal.h"
#include "game/effects/Rotation.h"
#include "game/menu/ButtonColors.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Trovary)

namespace {
constexpr engine::Color kSilhouette = engine::Color::rgba8(0, 0, 0, 255);
constexpr const char* kSilhouettes = "Sprites/Silhouettes/";
constexpr float kCounterY = -1.23f;

void SetButtonColor(engine::GameObject* button, bool enabled) {
  PaintOwnColor(button, enabled ? kButtonWhite : kButtonGrey);
}
}  // namespace

void Trovary::awake() {
  panelBlack = find("PanelBlack");
  if (panelBlack) panelBlack->transform.setPosition(0, 0, 0);

  paginaClass = engine::componentOf<Pagina>(find("Pagina1"));

  ChooseBackground();

  animalClass = engine::componentOf<Animal>(find("Animal"));
  if (animalClass) {
    // The full list has to be asked for first. Both calls append to the component's own lists, and
    // the user call fills an empty full list by itself, so the other order would list the
    // catalogue twice.
    listAnimalsFull = animalClass->CreateListAnimalsFull();
    listAnimalsUser = animalClass->CreateListAnimalsUser();
  }
  qtdCharacters = static_cast<int>(listAnimalsFull.size());
  // Pages count from 0: the 117 names of the catalogue give 117 / 16 = 7, and page 7 holds the
  // last five.
  maxPagina = qtdCharacters / kSlotsPerPage;

  stars = findAllWithTag("Star");
  // The stars start hidden; SelecionaPagina, called from start, shows those that belong to a
  // special animal.
  for (auto* star : stars) {
    if (auto* rotation = star->getComponent<Rotation>()) rotation->active = true;
    star->setActive(false);
  }

  buttonLeft = find("ButtonLeft");
  buttonRight = find("ButtonRight");
  buttonBack = find("ButtonBack");
  buttonHome = find("ButtonHome");
}

void Trovary::start() {
  if (auto* gm = GameManager::instance()) gm->StartScene();

  SelecionaPagina();

  // Nothing leaves the album until the opening fade has ended.
  SetButtonColor(buttonLeft, false);
  SetButtonColor(buttonBack, false);
  if (buttonHome && buttonHome->activeInHierarchy()) SetButtonColor(buttonHome, false);

  const int n = CalcUniqueZbt();
  StageNumbers* digits[] = {contTotal1Class, contTotal2Class, contTotal3Class};
  for (auto* d : digits)
    if (d) d->numeroEscolhido = -1;
  if (contTotal1Class) contTotal1Class->numeroEscolhido = DigitOf(n, 1);
  // The counter moves with its number of digits: 7 sits at x -0.2, 42 at -0.09 and 117 at 0.
  // Digits that are not needed keep the -1 set above.
  float x = -0.2f;
  if (n > 9) {
    if (contTotal2Class) contTotal2Class->numeroEscolhido = DigitOf(n, 2);
    x = -0.09f;
    if (n > 99) {
      if (contTotal3Class) contTotal3Class->numeroEscolhido = DigitOf(n, 3);
      x = 0.0f;
    }
  }
  if (countTotal) {
    const float z = countTotal->transform.position().z;
    countTotal->transform.setPosition(x, kCounterY, z);
  }

  // UpdateTimePlaying measures the stay from this moment.
  hourStartScreen = static_cast<float>(time());
  prefs().addInt("QTDOPENCOLLECTION", 1);
}

void Trovary::fixedUpdate() {
  if (showPanelBlack) MakeFadeIn();
}

// Puts the current page into the slots, found by name from "ZibbetGrupo1" to "ZibbetGrupo16". It
// needs the lists from awake, and a slot missing from the scene is skipped.
void Trovary::SelecionaPagina() {
  const int p = GetNumeroPagina();
  for (int i = 1; i <= kSlotsPerPage; ++i) {
    // The place in the album counts from 1, the list from 0. On page 2, slot 3 is place 2 * 16 + 3
    // = 35, so it shows listAnimalsFull[34] and gets plate 1035. On page 7, slot 6 is place 118,
    // past the 117 names, and stays empty.
    const int index = p * kSlotsPerPage + i;
    const std::string name =
        index >= 1 && index <= qtdCharacters ? listAnimalsFull[index - 1] : std::string();

    auto* slot = find("ZibbetGrupo" + std::to_string(i));
    if (!slot) continue;
    auto* sprite = slot->getComponent<engine::SpriteRenderer>();
    engine::GameObject* star = slot->child(0);

    if (!name.empty()) {
      auto* animal = slot->getComponent<Animal>();
      // Choosing the animal also sets its difficultEgg, which decides the star below.
      if (animal) animal->ChooseAnimal(name);
      const bool found = IsFound(name);
      if (sprite) sprite->color = found ? kButtonWhite : kSilhouette;
      // A glowing picture tinted black is a blur: its silhouette is drawn without the glow.
      if (sprite && !found) {
        // When there is no plain picture under this name, the slot keeps the one it has, tinted
        // black.
        const std::string plain = std::string(kSilhouettes) + name;
        if (world().resources().sprite(plain)) sprite->setSprite(plain);
      }
      // The detail view then shows this animal's own name plate.
      if (auto* detail = slot->getComponent<Detail>()) detail->numZibbet = kAlbumPlates + index;
      // Golden stands for the special list. The star doesn't depend on the animal being found, so
      // a silhouette can carry one too.
      ActiveStar(star, animal && animal->difficultEgg == Eggs::golden);
    } else {
      if (sprite) {
        sprite->setSprite(std::string());
        // An empty slot must not open the detail view of the animal it held on another page.
        sprite->color = kSilhouette;
      }
      ActiveStar(star, false);
    }
  }
}

// Searches the list copied in awake, so an animal stored later doesn't count here until that list
// is built again.
bool Trovary::IsFound(const std::string& name) const {
  return std::find(listAnimalsUser.begin(), listAnimalsUser.end(), name) != listAnimalsUser.end();
}

// Asks the store itself, not listAnimalsUser. Going through the catalogue keeps other stored keys,
// such as "QTDOPENCOLLECTION", out of the count.
int Trovary::CalcUniqueZbt() const {
  const auto& store = world().prefs();
  return static_cast<int>(std::count_if(listAnimalsFull.begin(), listAnimalsFull.end(),
                                        [&](const std::string& n) { return store.has(n); }));
}

int Trovary::GetNumeroPagina() const { return paginaClass ? paginaClass->numPagina : 0; }

void Trovary::HideCountTotal(bool value) {
  if (countTotal) countTotal->setActive(!value);
}

void Trovary::ChooseBackground() {
  // Noon stands in when there is no device clock, which gives the day picture. Night runs from
  // 20:00 to 5:59.
  int hour = 12;
  if (auto* device = world().services().device) hour = device->localTime().hour;
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(find("Background")))
    sr->setSprite(hour < 6 || hour >= 20 ? backgroundNight : backgroundDay);
}

// One step of the opening fade, run from fixedUpdate until showPanelBlack is cleared.
void Trovary::MakeFadeIn() {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  if (!sr) {
    showPanelBlack = false;
    return;
  }
  // An alpha of exactly 0 is taken as a fade not yet begun and starts at 0.97. At 0.03 a step the
  // panel reaches about 0.01 on the 33rd call and ends on the 34th.
  float a = sr->color.a == 0.0f ? 0.97f : sr->color.a - 0.03f;
  if (a < 0) {
    // The flag must drop here, because the final alpha of 0 would otherwise start the fade again
    // on the next step.
    showPanelBlack = false;
    panelBlack->transform.setPosition(-30, 0, 0);
    // A detail view opened during the fade keeps the way out shut until it closes.
    if (!AnyDetailOpen()) {
      SetButtonColor(buttonBack, true);
      if (buttonHome && buttonHome->activeInHierarchy()) SetButtonColor(buttonHome, true);
    }
    a = 0;
  }
  sr->color.a = a;
}

bool Trovary::AnyDetailOpen() const {
  for (int i = 1; i <= kSlotsPerPage; ++i)
    if (auto* slot = find("ZibbetGrupo" + std::to_string(i)))
      if (auto* detail = slot->getComponent<Detail>(); detail && detail->maximized) return true;
  return false;
}

void Trovary::ActiveStar(engine::GameObject* star, bool activeStar) {
  if (!star) return;
  star->setActive(activeStar);
  if (activeStar)
    if (auto* rotation = star->getComponent<Rotation>()) rotation->rightDirection = true;
}

void Trovary::UpdateTimePlaying() {
  hourFinishScreen = static_cast<float>(time());
  // A store that fails is only logged, so the player can still leave the album.
  try {
    auto& store = prefs();
    // The total grows by the stay divided by 60: a difference of 90 adds 1.5.
    store.setFloat("TOTALTIMETROVARY",
                   store.getFloat("TOTALTIMETROVARY", 0.0f) + (hourFinishScreen - hourStartScreen) / 60.0f);
  } catch (const std::exception& e) {
    log(std::string("Trovary: album time not stored: ") + e.what());
  }
}

void Trovary::ExitBack() {
  UpdateTimePlaying();
  auto* gm = GameManager::instance();
  if (gm && gm->showSplash) {
    // The flag serves one exit. Left set, it would send the next ExitBack to "Splash" as well.
    gm->showSplash = false;
    world().loadScene("Splash");
    return;
  }
  if (gm) gm->showPanel = true;
  world().loadScene("Gameplay");
}

void Trovary::ExitHome() {
  UpdateTimePlaying();
  // Cleared here too, so that a later ExitBack goes to "Gameplay".
  if (auto* gm = GameManager::instance()) gm->showSplash = false;
  world().loadScene("Splash");
}

void Trovary::describe(engine::Fields& f) {
  ENGINE_FIELD(f, maxPagina);
  ENGINE_FIELD(f, qtdCharacters);
  ENGINE_FIELD(f, listAnimalsFull);
  ENGINE_FIELD(f, listAnimalsUser);
  ENGINE_FIELD(f, animalClass);
  ENGINE_FIELD(f, paginaClass);
  ENGINE_FIELD(f, buttonLeft);
  ENGINE_FIELD(f, buttonRight);
  ENGINE_FIELD(f, buttonBack);
  ENGINE_FIELD(f, buttonHome);
  ENGINE_FIELD(f, panelBlack);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, stars);
  ENGINE_FIELD(f, contTotal1Class);
  ENGINE_FIELD(f, contTotal2Class);
  ENGINE_FIELD(f, contTotal3Class);
  ENGINE_FIELD(f, countTotal);
  ENGINE_FIELD(f, backgroundDay);
  ENGINE_FIELD(f, backgroundNight);
  ENGINE_FIELD(f, hourStartScreen);
  ENGINE_FIELD(f, hourFinishScreen);
}

}  // namespace game
