// Opening of the big egg, the reveal of its creature, the records and the coins it pays,
// and the small creature copies in the row.
#include <algorithm>
#include <cctype>
#include <climits>

#include "game/core/GameManager.h"
#include "game/creatures/Animal.h"
#include "game/currency/BigCoin.h"
#include "game/currency/GameCoins.h"
#include "game/effects/Leaves.h"
#include "game/effects/Shake.h"
#include "game/effects/ZoomMore.h"
#include "game/stage/BigEgg.h"
#include "game/stage/CameraScript.h"
#include "game/stage/ReloadStage.h"
#include "game/stage/SmallEgg.h"
#include "game/stage/StageNumbers.h"
#include "platform/engine/Lookup.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {
constexpr float kSwellStep = 0.01f;
constexpr float kSwellTime = 0.15f;
constexpr float kRevealMaxWait = 3;
constexpr float kSmallCopyScale = 0.28f;

std::string upper(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}
}  // namespace

// Meant to be called repeatedly. While horaOpenEgg is set the egg swells a little per call; after
// 0.15 on the clock abrir goes up and the opening below runs once. If abrir is already set, the
// opening starts without swelling.
void BigEgg::OpenEgg() {
  if (horaOpenEgg > 0) {
    transform().localScale.x += kSwellStep;
    transform().localScale.y += kSwellStep;
    if (Clock() - horaOpenEgg > kSwellTime) {
      horaOpenEgg = 0;
      abrir = true;
      // Takes back the swelling, which would otherwise add up from egg to egg.
      transform().localScale = engine::Vec3(normalScale_.x, normalScale_.y, transform().localScale.z);
      angle = 0;
      moveEgg = false;
      OcultaRachados();
      RefreshLabelClicks(false);
      if (faseGolden) OpenGoldenEgg();
    }
  }
  if (!abrir) return;

  PlaySound(1);
  if (spRenderer) {
    spRenderer->sortingLayer = "Default";
    spRenderer->setSprite(imageEgg);
  }
  horaEfeito = Clock();
  TurnZibbetBlack(true);
  BringZibbetToFront(true);
  isBlack = true;
  // Counted at the opening, so ShowZbt and NextEgg both see this egg included when they compare
  // with qtdeEggs.
  ++eggsOpened;
  if (itemBreaker) itemBreaker->setActive(false);

  SmallEgg* played = engine::componentOf<SmallEgg>(smallEgg);
  auto* playedSprite = engine::componentOf<engine::SpriteRenderer>(smallEgg);
  // The "Egg" layer marks the row egg still in play. Moving it to "Default" keeps a second copy
  // from being made for the same egg.
  if (!stageBonus && played && playedSprite && playedSprite->sortingLayer == "Egg") {
    playedSprite->sortingLayer = "Default";
    played->shakeSelected = false;
    played->DestroyParticle();
    DestroyParticle();
    eggAux = smallEgg;
    if (animal) {
      // The copy is made from the big creature after it was blackened. A later
      // TurnZibbetBlack(true) paints the copies tagged "ZibbetSmallParte" white.
      engine::GameObject* copy = world().clone(*animal, animalPai);
      copy->name = "ZibbetSmall" + std::to_string(numEggOpening);
      copy->tag = "ZibbetSmallParte";
      if (auto* shake = copy->getComponent<Shake>()) shake->setEnabled(false);
      SetLayer(copy, "ZibbetSmall");
      engine::Vec3 p = eggAux->transform.position();
      copy->transform.setPosition(p.x, p.y, 0);
      copy->transform.localScale = engine::Vec3(kSmallCopyScale, kSmallCopyScale, 0);
      played->zibbetSmall = copy;
    }
  }
  abrir = false;
  engine::Vec3 p = transform().position();
  transform().setPosition(CenterX(), p.y, p.z);
}

// Handles two taps per egg: the first turns the black shape into the visible creature through
// ShowZbt, the second dismisses it and goes on to the next egg or, for a bonus egg, back to the
// videos.
void BigEgg::RevealTap() {
  if (isBlack) {
    // The shape must have been black for longer than tempoBlack, and openingZbt stops a second tap
    // from starting the routine twice.
    if (horaEfeito > 0 && Clock() - horaEfeito > tempoBlack && !openingZbt) {
      openingZbt = true;
      startRoutine(ShowZbt());
    }
    return;
  }
  auto* gm = GameManager::instance();
  // A zero horaEfeito means no reveal is waiting to be dismissed; it is zeroed below so further
  // taps do nothing.
  if ((gm && gm->flyingCoins) || horaEfeito == 0) return;
  float since = Clock() - horaEfeito;
  float voice = animalClass ? animalClass->timeEffect : 0;
  // The tap waits for the voice, but no longer than 3: a voice of 2 blocks it up to 2, a voice of
  // 5 only up to 3.
  if (since <= kRevealMaxWait && since <= voice) return;

  if (animalClass) animalClass->StopVoice();
  if (effect) {
    engine::Vec3 e = effect->transform.position();
    effect->transform.setPosition(CenterX() - 20, e.y, 0);
    SetLayer(effect, "Default");
  }
  horaEfeito = 0;
  BringZibbetToFront(false);
  if (!stageBonus && spRenderer) spRenderer->sortingLayer = "Egg";
  SetLayer(nameAnimal, "Default");

  movendoEsquerda = true;
  qtdeMovs = 0;
  // With testando set, one hit is left to open the next egg.
  qtdeClicks = testando ? qtdeClicksOpen - 1 : 0;
  numMovimento = -1;
  velocidade = velocidadePadrao;
  RefreshLabelClicks(true);
  ShowStars(false);
  if (stageBonus) {
    RefreshLabelClicks(false);
    world().loadScene("Videos");
    return;
  }
  NextEgg();
}

engine::Routine BigEgg::ShowZbt() {
  TurnZibbetBlack(false);
  isBlack = false;
  // Restarts the clock, so the wait in RevealTap is measured from the reveal and not from the
  // opening.
  horaEfeito = Clock();
  std::string name = animalClass ? animalClass->animalChoosed : std::string();
  if (animalClass) {
    animalClass->PlayVoice();
    ShowAnimalEffect(name, animalClass->EhEspecial());
  }
  // A golden egg was already recorded and its stage advanced in OpenGoldenEgg, so neither is
  // repeated here.
  if (faseGolden) {
    if (gameGems) gameGems->setActive(true);
    if (gameLevels) gameLevels->setActive(false);
    if (leavesClass) leavesClass->SetQtdLeaves(0);
  } else {
    RecordReveal(name);
    // On the last egg the stage advances at the reveal, before NextEgg brings up the panel.
    // ClearObjects has to follow RecordReveal, which has just saved the row.
    if (eggsOpened >= qtdeEggs) {
      if (reloadStageClass) reloadStageClass->ClearObjects();
      IncreaseStageNumber(NextStage(numeroFase));
    }
  }
  if (animalClass) {
    std::string key = animalClass->DifficultAnimal();
    if (!key.empty()) prefs().setFloat(key, prefs().getFloat(key, 0) + 1.0f);
  }
  AddInt("EGGS_" + upper(toString(typeEgg)), 1);
  if (!testando) CreateCoins(qtdeCoinsEgg, &gameObject());
  openingZbt = false;
  // The work above runs without a pause; this single wait also makes the function a coroutine.
  co_await engine::nextFrame();
}

// Keeps the totals even when the name is empty; just the creature's own two keys are skipped then.
void BigEgg::RecordReveal(const std::string& name) {
  auto& p = prefs();
  if (!name.empty()) {
    p.setString(name, "true");
    AddInt("QTD" + name, 1);
  }
  AddInt("TOTALZBT", 1);
  AddInt("TOTALEGGSOPENED", 1);
  if (stageBonus) {
    p.setInt("LASTVIDEOEGG", numVideo);
    if (p.has("VIDEOEGG")) p.remove("VIDEOEGG");
    // Video 100 is the last bonus, so the count of watched videos starts over.
    if (numVideo == 100) p.setInt("VIDEOSWATCHED", 0);
  } else if (!faseGolden && reloadStageClass) {
    reloadStageClass->SaveObjects();
  }
}

// Blackening the big creature also whitens the small copies, while turning it back touches the big
// one alone.
void BigEgg::TurnZibbetBlack(bool turnBlack) {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(animal);
  if (turnBlack) {
    if (sr) sr->color = engine::Color::rgba8(0, 0, 0, 255);
    for (auto* part : findAllWithTag("ZibbetSmallParte"))
      if (auto* psr = part->getComponent<engine::SpriteRenderer>())
        psr->color = engine::Color::rgba8(255, 255, 255, 255);
  } else if (sr) {
    sr->color = engine::Color::rgba8(255, 255, 255, 255);
  }
}

void BigEgg::BringZibbetToFront(bool bringFront) { SetLayer(animal, bringFront ? "Zibbet" : "Default"); }

// Brings the effect to the centre; RevealTap later parks it 20 units to the left.
void BigEgg::ShowAnimalEffect(const std::string& /*name*/, bool special) {
  if (special) ShowStars(true);
  if (!effect) return;
  engine::Vec3 p = effect->transform.position();
  effect->transform.setPosition(CenterX(), p.y, 0);
  SetLayer(effect, "Effect");
}

void BigEgg::CreateCoins(int qtdCoins, engine::GameObject* origin) {
  CreateCoins(qtdCoins, origin, 0, nullptr);
}

// The gem count passed in is ignored and qtdGemsEgg is used, except that a golden stage with the
// coins panel present pays no gems.
void BigEgg::CreateCoins(int qtdCoins, engine::GameObject* origin, int /*qtdGems*/,
                         engine::GameObject* originGem) {
  if (!versionWithCoins) return;
  int gems = qtdGemsEgg;
  if (find("PanelCoinsGameplay") && faseGolden) gems = 0;
  engine::GameObject* bigCoin = find("BigCoin");
  if (gameCoinsClass) gameCoinsClass->RefreshCoinsCounter();
  if (auto* icon = engine::componentOf<BigCoin>(bigCoin)) icon->SetCoinImage();
  if (gameCoinsClass)
    startRoutine(gameCoinsClass->CreateCoins(qtdCoins, origin, bigCoin, true, gems, originGem));
  // A bonus egg's coins are no part of a stage, so the next coins panel does not offer them again.
  if (!stageBonus) AddInt("QTDCOINSGAMEPLAY", qtdCoins);
}

void BigEgg::GameCoinsBringToFront() {
  SetLayer(gameCoins, "Star");
  for (auto* d : {coinNumber1, coinNumber2, coinNumber3, coinNumber4})
    if (d) SetLayer(&d->gameObject(), "PanelBlack");
  SetLayer(coinNumber5, "PanelBlack");
  SetLayer(find("BigCoin"), "PanelBlack");
  if (gameGems) {
    SetLayer(gameGems, "Star");
    for (auto* child : gameGems->children()) SetLayer(child, "PanelBlack");
  }
}

// Puts a creature's small copy back on row egg numberEgg, 1 to 10, and counts that egg as opened.
// Other numbers, or a missing egg or creature, change nothing.
void BigEgg::CreateSmallAnimal(int numberEgg, const std::string& nameAnimal, int numberPok) {
  if (numberEgg < 1 || numberEgg > 10 || !animal) return;
  engine::GameObject* egg = *RowEggs()[static_cast<size_t>(numberEgg - 1)];
  if (!egg) return;
  SetLayer(egg, "Default");
  engine::GameObject* copy = world().clone(*animal, animalPai);
  startRoutine(RenderTiledZibbetSmall(copy, nameAnimal));
  copy->name = "ZibbetSmall" + std::to_string(numberPok);
  copy->tag = "ZibbetSmallParte";
  if (auto* shake = copy->getComponent<Shake>()) shake->setEnabled(false);
  SetLayer(copy, "ZibbetSmall");
  if (auto* a = copy->getComponent<Animal>()) {
    a->animalChoosed = nameAnimal;
    a->numEgg = numberEgg;
  }
  engine::Vec3 p = egg->transform.position();
  copy->transform.setPosition(p.x, p.y, 0);
  // Called after the tag is set, so the new copy is among those painted white; the big creature
  // turns black as well.
  TurnZibbetBlack(true);
  if (auto* small = engine::componentOf<SmallEgg>(egg)) small->zibbetSmall = copy;
  copy->transform.localScale = engine::Vec3(kSmallCopyScale, kSmallCopyScale, 0);
  if (auto* zoom = copy->getComponent<ZoomMore>()) {
    zoom->SetSizeDefault();
    zoom->Active(true);
  }
  // Capping first keeps the addition within int: INT_MAX stays INT_MAX.
  numEggOpening = std::min(numEggOpening, INT_MAX - 1) + 1;
  ++eggsOpened;
}

// Paints one active tile per frame. The name is taken by value because the routine goes on after
// the caller's string may be gone.
engine::Routine BigEgg::RenderTiledZibbetSmall(engine::GameObject* copy, std::string nameAnimal) {
  if (!copy) co_return;
  // The id is kept instead of the pointer, so each round can look the copy up again and stop if it
  // no longer exists.
  const uint64_t id = copy->id();
  for (size_t i = 0;; ++i) {
    // The copy may be destroyed while its tiles are painted (the stage panel clears the row).
    engine::GameObject* current = world().findById(id);
    if (!current || i >= current->childCount()) co_return;
    engine::GameObject* child = current->child(i);
    if (!child->activeSelf()) continue;
    if (auto* sr = child->getComponent<engine::SpriteRenderer>())
      sr->setSprite("Sprites/Zibbets/Sliced/" + nameAnimal);
    co_await engine::nextFrame();
  }
}

void BigEgg::UpdateTimePlaying() {
  try {
    hourFinishScreen = Clock();
    // A start time already reset (the stage panel added the time) adds nothing.
    if (hourStartScreen > 0)
      prefs().setFloat("TOTALTIMEGAMEPLAY", prefs().getFloat("TOTALTIMEGAMEPLAY", 0) +
                                                (hourFinishScreen - hourStartScreen) / 60.0f);
    hourStartScreen = 0;
    hourFinishScreen = 0;
  } catch (const std::exception& e) {
    log(std::string("UpdateTimePlaying: ") + e.what());
  }
}

}  // namespace game
