/*
 * Runs a stage of the play scene from set-up to the tick-by-tick control of the big egg. awake
 * looks up the scene's objects and reads the stage number and bonus state from the preferences.
 * start then takes one of three ways in: the stage panel, a row restored from a save, or a fresh
 * row with its first egg chosen. From there each fixed tick does one thing only: the fade from
 * black, the panel's work, or the egg's movement and opening. Presses go to the egg itself or to
 * the breaking tool when that is shown.
 */
#include "game/stage/BigEgg.h"

#include <array>
#include <climits>
#include <string>
#include <utility>

#include "game/breaking_tools/ItemBreaker.h"
#include "game/core/GameManager.h"
#include "game/creatures/Animal.h"
#include "game/creatures/Nomes.h"
#include "game/currency/GameCoins.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/effects/Leaves.h"
#include "game/stage/Background.h"
#include "game/stage/CameraScript.h"
#include "game/stage/ProgressBar.h"
#include "game/stage/ReloadStage.h"
#include "game/stage/SmallEgg.h"
#include "game/stage/StageNumbers.h"
#include "game/stage/WarningItemBreaker.h"
#include "game/telemetry/FirebaseController.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(BigEgg)

// ---------------------------------------------------------------- helpers

float BigEgg::CenterX() const { return cameraClass ? cameraClass->PosXCenterTela() : 0.0f; }

// Unlike SetX, which keeps z, this also puts the object at z 0.
void BigEgg::SetY(engine::GameObject* o, float y) {
  if (!o) return;
  engine::Vec3 p = o->transform.position();
  o->transform.setPosition(p.x, y, 0);
}

void BigEgg::SetX(engine::GameObject* o, float x) {
  if (!o) return;
  engine::Vec3 p = o->transform.position();
  o->transform.setPosition(x, p.y, p.z);
}

void BigEgg::SetLayer(engine::GameObject* o, const std::string& layer) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(o)) sr->sortingLayer = layer;
}

// Hands out the addresses of the members, not their values, so that FindReferences can fill them
// in a loop. The order must match RowEggClasses, since both are walked with the same index.
std::vector<engine::GameObject**> BigEgg::RowEggs() {
  return {&egg01, &egg02, &egg03, &egg04, &egg05, &egg06, &egg07, &egg08, &egg09, &egg10};
}

std::vector<SmallEgg**> BigEgg::RowEggClasses() {
  return {&egg01Class, &egg02Class, &egg03Class, &egg04Class, &egg05Class,
          &egg06Class, &egg07Class, &egg08Class, &egg09Class, &egg10Class};
}

std::vector<engine::GameObject*> BigEgg::Stars() const { return {star1, star2, star3, star4, star5, star6}; }

std::vector<engine::GameObject*> BigEgg::Cracks() const {
  return {rachado1, rachado2, rachado3, rachado4, rachado5};
}

std::vector<engine::GameObject*> BigEgg::GoldenCracks() const {
  return {rachadoG1, rachadoG2, rachadoG3, rachadoG4, rachadoG5};
}

void BigEgg::AddInt(const std::string& key, int delta) { prefs().addInt(key, delta); }

int BigEgg::NextStage(int stage) {
  if (stage == kMaxStageShown) return kMaxStageShown;  // the last stage is played again and again
  // Adding 1 to INT_MAX would be undefined behaviour, hence the test. Stage 9998 leads to 9999,
  // and 10000 to 10001.
  return stage < INT_MAX ? stage + 1 : INT_MAX;
}

// ---------------------------------------------------------------- creation

void BigEgg::FindReferences() {
  // Objects start active in the scene; an inactive one is still taken, so a missing look-up
  // never depends on who ran first.
  auto get = [this](const char* name) {
    engine::GameObject* o = find(name);
    return o ? o : world().findAny(name);
  };
  animal = get("Animal");
  animalClass = engine::componentOf<Animal>(animal);
  if (auto* cam = world().mainCamera()) cameraClass = cam->gameObject().getComponent<CameraScript>();
  panelBlack = get("PanelBlack");
  if (auto* m = get("Musics")) musics = m->getComponents<engine::AudioSource>();
  sons = gameObject().getComponents<engine::AudioSource>();
  spRenderer = getComponent<engine::SpriteRenderer>();
  effect = findWithTag("Effect");
  background = findWithTag("Background");
  backgroundClass = engine::componentOf<Background>(background);
  animalPai = get("Animals");
  progressBar = get("ProgressBar");
  circleClickEgg = get("CircleClickEgg");
  itemBreaker = get("ItemBreaker");
  itemBreakerClass = engine::componentOf<ItemBreaker>(itemBreaker);
  warningItemBreaker = get("WarningItemBreaker");
  warningItemBreakerClass = engine::componentOf<WarningItemBreaker>(warningItemBreaker);
  smallEggs = findAllWithTag("Egg");
  rachado1 = get("Rachado1");
  rachado2 = get("Rachado2");
  rachado3 = get("Rachado3");
  rachado4 = get("Rachado4");
  rachado5 = get("Rachado5");
  rachadoG1 = get("RachadoGolden1");
  rachadoG2 = get("RachadoGolden2");
  rachadoG3 = get("RachadoGolden3");
  rachadoG4 = get("RachadoGolden4");
  rachadoG5 = get("RachadoGolden5");
  // The stage panel's, the level's and the coin total's digits, "<Name>1" (units) to "<Name>4".
  const std::pair<std::string, std::array<StageNumbers**, 4>> digitRows[] = {
      {"StageNumber", {&stageNumber1, &stageNumber2, &stageNumber3, &stageNumber4}},
      {"LevelNumber", {&levelNumber1, &levelNumber2, &levelNumber3, &levelNumber4}},
      {"CoinNumber", {&coinNumber1, &coinNumber2, &coinNumber3, &coinNumber4}}};
  // Each row holds the addresses of its four members, so k = 2 in the "CoinNumber" row looks up
  // "CoinNumber3" and writes coinNumber3.
  for (const auto& [name, digits] : digitRows)
    for (size_t k = 0; k < digits.size(); ++k)
      *digits[k] = engine::componentOf<StageNumbers>(get((name + std::to_string(k + 1)).c_str()));
  buttonPlay = get("ButtonPlay");
  buttonTrovary = get("ButtonTrovary");
  buttonVote = get("ButtonVote");
  buttonHome = get("ButtonHome");
  panel = get("Panel");
  nameAnimal = get("Nomes");
  namesClass = engine::componentOf<Nomes>(nameAnimal);
  gameLevels = get("GameLevels");
  gameCoins = get("GameCoins");
  gameCoinsClass = engine::componentOf<GameCoins>(gameCoins);
  const char* eggNames[] = {"Egg01", "Egg02", "Egg03", "Egg04", "Egg05",
                            "Egg06", "Egg07", "Egg08", "Egg09", "Egg10"};
  auto eggs = RowEggs();
  auto classes = RowEggClasses();
  for (size_t i = 0; i < eggs.size(); ++i) {
    *eggs[i] = get(eggNames[i]);
    *classes[i] = engine::componentOf<SmallEgg>(*eggs[i]);
  }
  reloadStageClass = getComponent<ReloadStage>();
  star1 = get("Star1");
  star2 = get("Star2");
  star3 = get("Star3");
  star4 = get("Star4");
  star5 = get("Star5");
  star6 = get("Star6");
  leavesClass = engine::componentOf<Leaves>(get("SpawnLeaves"));
  menuZbk = get("MenuZbk");
  menuZbkSmall = get("MenuZbkSmall");
  numberClicksEgg = get("NumberClicksEgg");
  numberClicksEgg1 = engine::componentOf<StageNumbers>(get("NumberClicksEgg1"));
  numberClicksEgg2 = engine::componentOf<StageNumbers>(get("NumberClicksEgg2"));
  collectorTop = get("Object Collector Top");
  collectorLeft = get("Object Collector Left");
  collectorRight = get("Object Collector Right");
  pressArea_ = getComponent<engine::CircleCollider2D>();
  body_ = getComponent<engine::Rigidbody2D>();
}

// FindReferences must come first, as everything below works on the pointers it fills. The egg's
// picture and scale are noted here, before the stage set-up in start() can change them.
void BigEgg::awake() {
  FindReferences();
  if (spRenderer) imageEgg = spRenderer->spritePath();
  normalScale_ = {transform().localScale.x, transform().localScale.y};
  OcultaRachados();
  ActiveAllStars(false);

  numVideo = prefs().getInt("VIDEOEGG", 0);
  stageBonus = IsBonusCount(numVideo);
  if (stageBonus) {
    // A bonus stage hides the level display. progressBarClass stays null there, so start() sizes
    // no bar.
    for (auto* o : {gameLevels, progressBar, menuZbk, menuZbkSmall})
      if (o) o->setActive(false);
  } else {
    progressBarClass = engine::componentOf<ProgressBar>(world().findAny("greenBar"));
  }

  // Writing 0 deletes the stored "NumeroFaseReal", so the value does not carry over from an
  // earlier stage.
  NumeroFaseReal(0);
  int stored = prefs().getInt("STAGE", 0);
  // A missing, zero or negative stage is replaced in the store by the current numeroFase, which is
  // 1 by default.
  if (stored <= 0)
    prefs().setInt("STAGE", numeroFase);
  else
    numeroFase = stored;
  // Eggs of the first stage open after fewer hits, by default 6 instead of 15.
  if (numeroFase <= 1) qtdeClicksOpen = qtdeClicksStage1;
  hasGameplaySaves = prefs().has("GameplaySaves");

  if (testando) {
    velocidade = velocidadePadrao = 30;
    tempoBlack = 0.1f;
    if (animalClass) animalClass->timeEffect = 0.1f;
    // Leaves the egg one hit short of opening, for example 14 of 15. It has to follow the stage 1
    // adjustment above, or the count would be taken from the wrong limit.
    qtdeClicks = qtdeClicksOpen - 1;
  }
  RefreshLevelCounter();
  RefreshCoinsCounter();
}

// ---------------------------------------------------------------- stage set-up

void BigEgg::start() {
  auto* gm = GameManager::instance();
  // Kept in a member because showPanel is cleared further down, while later steps still need to
  // know how the scene began.
  startedOnPanel_ = gm && gm->showPanel;
  // A fresh stage pays from nothing: what a stage left behind when the run ended before its
  // panel (its coins panel never came) is not this stage's to offer again. A bonus egg pays
  // nothing into it and leaves it alone.
  if (!startedOnPanel_ && !hasGameplaySaves && !stageBonus)
    for (const char* key : {"QTDCOINSGAMEPLAY", "QTDGEMSGAMEPLAY"})
      if (prefs().has(key)) prefs().remove(key);

  if (!hasGameplaySaves && backgroundClass) backgroundClass->ChooseBackground(GetBackgroundName());
  if (stageBonus) InactiveSmallEggs();
  DefineLayoutFaseGolden();
  if (faseGolden && numberClicksEgg) numberClicksEgg->setActive(false);
  // Only a fresh stage draws its row here; a saved row is loaded further down. The animals are
  // chosen before the first egg is picked, and stage 1 asks for a "common" egg.
  if (!startedOnPanel_ && !hasGameplaySaves) {
    ChooseAllAnimals();
    if (numeroFase == 1)
      ChooseEggOpen("common");
    else
      ChooseEggOpen();
  }
  // Without the prefab the stage still runs: panelCoinsGameplayClass stays null, and onPress tests
  // for that.
  try {
    engine::GameObject* coinsPanel = world().instantiate("Prefabs/Gameplay/PanelCoinsGameplay");
    panelCoinsGameplayClass = engine::componentOf<PanelCoinsGameplay>(coinsPanel);
  } catch (const std::exception& e) {
    log(std::string("PanelCoinsGameplay: ") + e.what());
  }
  DimensionaTela();
  hourStartScreen = Clock();
  // Bonus and golden stages do not restore a row, even when a save exists.
  if (hasGameplaySaves && !stageBonus && !faseGolden && reloadStageClass) reloadStageClass->LoadObjects();
  if (progressBarClass) progressBarClass->SetSize(numeroFase);

  bool stageOver = false;
  if (startedOnPanel_) {
    ShowPanelStage(true, true);
    // The request is used up here, so the next load of the scene does not open on the panel again
    // unless it is set anew.
    if (gm) gm->showPanel = false;
  } else {
    if (!hasGameplaySaves && backgroundClass) backgroundClass->ChooseBackground(GetBackgroundName());
    // A restored row with no unopened egg left (an altered store) is a finished stage.
    if (hasGameplaySaves && !stageBonus && !faseGolden && eggsOpened >= qtdeEggs) {
      log("Saved row has no egg left to open; the stage ends");
      // The saved row is cleared before the stage ends, so that the same finished row is not
      // restored next time. stageOver then keeps the tool warning and the speed-up below from
      // starting.
      if (reloadStageClass) reloadStageClass->ClearObjects();
      FinishStage();
      stageOver = true;
    }
  }
  PlayMusic();
  ReportCounters();
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack)) {
    // A cover left fully transparent is made opaque, so that the fade has something to start from.
    if (sr->color.a == 0) sr->color.a = 1;
    panelBlack->transform.setPosition(CenterX(), 0, 0);
  }
  if (!startedOnPanel_ && !faseGolden && !stageOver && warningItemBreaker) {
    warningItemBreaker->setActive(true);
    if (warningItemBreakerClass) warningItemBreakerClass->ResetWarning();
  }
  // Ordinary play only: a stage that opens on the panel, is golden or is already over gets no
  // speed-up.
  if (!velocityDouble && !startedOnPanel_ && !faseGolden && !stageOver) startRoutine(DoubleVelocity(true));
}

void BigEgg::ReportCounters() {
  try {
    if (auto* fc = FirebaseController::instance()) startRoutine(fc->SetFirebaseEvents());
  } catch (const std::exception& e) {
    log(std::string("SetFirebaseEvents: ") + e.what());
  }
}

// Waits one second, then checks every 0.05 s until the egg is at rest, so that the speed does not
// change in the middle of a movement.
engine::Routine BigEgg::DoubleVelocity(bool showText) {
  co_await engine::seconds(1.0f);
  while (moveEgg) co_await engine::seconds(0.05f);
  IncreaseVelocity(showText);
}

// ---------------------------------------------------------------- every fixed tick

void BigEgg::FadeInTick() {
  auto* sr = engine::componentOf<engine::SpriteRenderer>(panelBlack);
  // With no renderer the flag must still be cleared, or fixedUpdate would return at the fade on
  // every tick and the egg would never move.
  if (!sr) {
    showPanelBlack = false;
    return;
  }
  panelBlack->transform.setPosition(CenterX(), 0, 0);
  // From full black the alpha falls by 0.03 a tick: after 33 ticks about 0.01 is left, and the
  // 34th goes below zero and ends the fade. The cover is then parked at x -30.
  float a = sr->color.a - 0.03f;
  if (a < 0) {
    showPanelBlack = false;
    panelBlack->transform.setPosition(-30, 0, 0);
    a = 0;
  }
  sr->color.a = a;
}

void BigEgg::PanelTick() {
  MakeZoomButtonTrovary();
  if (restart) PlayClick();
}

// The movement and OpenEgg run before the transform is written, so a change they make to angle
// shows in the same tick.
void BigEgg::PlayTick() {
  if (faseGolden)
    MovimentaGoldenEgg();
  else
    MovimentaEgg();
  OpenEgg();

  float c = CenterX();
  transform().setRotationZ(angle);
  engine::Vec3 p = transform().position();
  // A moving egg shifts against its tilt by a fiftieth of the angle: angle 10 puts it 0.2 left of
  // the centre, -10 puts it 0.2 right. At rest it sits exactly on the camera's centre.
  transform().setPosition(moveEgg ? c + angle / -50.0f : c, p.y, p.z);

  if (effect) {
    auto* sr = effect->getComponent<engine::SpriteRenderer>();
    // The effect turns only while it is on the "Effect" layer; on another one it keeps its last
    // angle.
    if (sr && sr->sortingLayer == "Effect") {
      angleEffect -= velEffect;
      effect->transform.setRotationZ(angleEffect);
    }
  }
  // horaStar holds the time the star appeared, and 0 means there is no star to hide. By default it
  // is hidden after 2 seconds, or 1 on a golden stage.
  if (horaStar > 0 && Clock() - horaStar > (faseGolden ? tempoStarGolden : tempoStar)) ShowStar(false);
}

void BigEgg::fixedUpdate() {
  // The fade holds back everything else: neither the panel's nor the egg's tick runs until
  // showPanelBlack is false.
  if (showPanelBlack) {
    FadeInTick();
    return;
  }
  if (PanelVisible()) {
    PanelTick();
    return;
  }
  PlayTick();
}

// ---------------------------------------------------------------- a press on the egg

void BigEgg::onPress() {
  if (PanelVisible()) return;
  if (panelCoinsGameplayClass && panelCoinsGameplayClass->isVisible) return;
  // -1 means that no movement has been drawn yet; the result is kept until something sets it back
  // to -1. An ordinary egg gets 1 or 2 with about equal chance, while golden and test eggs get 1
  // in either case: a draw of 0.7 gives 2 for the former and 1 for the latter.
  if (numMovimento == -1) {
    float r = random().value();
    numMovimento = r <= 0.5f ? 1 : (faseGolden || testando ? 1 : 2);
  }
  bool toolShown = itemBreaker && itemBreaker->activeSelf();
  // Without a tool the press always counts as a tap, even on a moving egg. With a tool shown, a
  // press on a moving or jumping egg is dropped, and one on a resting egg sets the tool in motion
  // instead.
  if (moveEgg || jumping || !toolShown) {
    if (!toolShown) CheckEggClick();
    return;
  }
  if (itemBreakerClass) itemBreakerClass->move = true;
  clickMouseButton = world().primaryPointerDown();
}

// ---------------------------------------------------------------- operations

void BigEgg::NumeroFaseReal(int value) {
  numeroFaseReal = value;
  if (value != 0)
    prefs().setInt("NumeroFaseReal", value);
  else if (prefs().has("NumeroFaseReal"))
    prefs().remove("NumeroFaseReal");
}

// The panel's position is its visible state: x must be exactly 0 to count as shown, and hiding it
// means moving it to another x. fixedUpdate, onPress and Background::update all depend on this, so
// a panel placed at 0.01 would leave the egg playable.
bool BigEgg::PanelVisible() const { return panel && panel->transform.position().x == 0; }

void BigEgg::ExitHome() {
  // The time played is recorded first, while this scene and its start time still exist.
  UpdateTimePlaying();
  if (auto* gm = GameManager::instance()) gm->showSplash = false;
  world().loadScene("Splash");
}

void BigEgg::CreateHammer() {
  // The weapon is set before the save, so that the save can take the new one into account.
  if (itemBreakerClass) itemBreakerClass->SetWeapon();
  if (reloadStageClass) reloadStageClass->SaveHammerOnly();
}

void BigEgg::IncreaseVelocity(bool showText) {
  // Set before the text is created, so a missing prefab costs only the text and not the speed-up.
  // start() also tests this flag to avoid starting a second one.
  velocityDouble = true;
  if (!showText) return;
  try {
    world().instantiate("Prefabs/Gameplay/TextDoubleVelocity");
  } catch (const std::exception& e) {
    log(std::string("TextDoubleVelocity: ") + e.what());
  }
}

// The stored stage only ever rises: with 12 stored, a call with 10 changes nothing. numeroFase is
// left alone, so the running stage keeps its number.
void BigEgg::IncreaseStageNumber(int newValue) {
  if (prefs().getInt("STAGE", 0) < newValue) {
    prefs().setInt("STAGE", newValue);
    log("Atualizou fase para " + std::to_string(newValue));
  }
}

// Lists state and tuning values; most object references are left out because FindReferences looks
// them up by name or tag.
void BigEgg::describe(engine::Fields& f) {
  ENGINE_FIELD(f, numeroFase);
  ENGINE_FIELD(f, numeroFaseReal);
  ENGINE_FIELD(f, faseGolden);
  ENGINE_FIELD(f, stageBonus);
  ENGINE_FIELD(f, numVideo);
  ENGINE_FIELD(f, qtdeEggs);
  ENGINE_FIELD(f, eggsOpened);
  ENGINE_FIELD(f, numEggOpening);
  ENGINE_FIELD(f, qtdeFasesVote);
  ENGINE_FIELD(f, hasVideo);
  ENGINE_FIELD(f, hasGameplaySaves);
  ENGINE_FIELD(f, restart);
  ENGINE_FIELD(f, showPanelBlack);
  ENGINE_FIELD(f, tempoPanelFase);
  ENGINE_FIELD(f, maximizeButtonPlay);
  ENGINE_FIELD(f, maximizeButtonTrovary);
  ENGINE_FIELD(f, scaleMaxBtPlay);
  ENGINE_FIELD(f, scaleMinBtPlay);
  ENGINE_FIELD(f, scaleMaxBtTrovary);
  ENGINE_FIELD(f, scaleMinBtTrovary);
  ENGINE_FIELD(f, velocidadeZoomButton);
  ENGINE_FIELD(f, hourStartScreen);
  ENGINE_FIELD(f, hourFinishScreen);
  ENGINE_FIELD(f, velocityDouble);
  ENGINE_FIELD(f, hammerVisible);
  ENGINE_FIELD(f, colliderSizeDefault);
  ENGINE_FIELD(f, versionWithCoins);
  ENGINE_FIELD(f, testando);
  ENGINE_FIELD(f, qtdeClicks);
  ENGINE_FIELD(f, qtdeClicksOpen);
  ENGINE_FIELD(f, qtdeClicksStage1);
  ENGINE_FIELD(f, power);
  ENGINE_FIELD(f, numMovimento);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, velocidade);
  ENGINE_FIELD(f, velocidadePadrao);
  ENGINE_FIELD(f, movendoEsquerda);
  ENGINE_FIELD(f, qtdeMovs);
  ENGINE_FIELD(f, moveEgg);
  ENGINE_FIELD(f, jump);
  ENGINE_FIELD(f, jumping);
  ENGINE_FIELD(f, clickMouseButton);
  ENGINE_FIELD(f, horaOpenEgg);
  ENGINE_FIELD(f, factorY);
  ENGINE_FIELD(f, horaStar);
  ENGINE_FIELD(f, tempoStar);
  ENGINE_FIELD(f, tempoStarGolden);
  ENGINE_FIELD(f, qtdeClicksGoldenTotal);
  ENGINE_FIELD(f, qtdeClicksGoldenEtapa1);
  ENGINE_FIELD(f, qtdeClicksGoldenEtapa2);
  ENGINE_FIELD(f, qtdeClicksGoldenEtapa3);
  ENGINE_FIELD(f, qtdeClicksGoldenEtapa4);
  ENGINE_FIELD(f, qtdeClicksGoldenEtapa5);
  ENGINE_FIELD(f, etapaFolhas);
  ENGINE_FIELD(f, difficultEgg);
  ENGINE_FIELD(f, qtdGemsEgg);
  ENGINE_FIELD(f, qtdBackgrounds);
  ENGINE_FIELD(f, typesBackground);
  ENGINE_FIELD(f, posYZibbet);
  ENGINE_FIELD(f, posYNomeZibbet);
  ENGINE_FIELD(f, qtdeCoinsTotal);
  ENGINE_FIELD(f, abrir);
  ENGINE_FIELD(f, isBlack);
  ENGINE_FIELD(f, horaEfeito);
  ENGINE_FIELD(f, tempoBlack);
  ENGINE_FIELD(f, openingZbt);
  ENGINE_FIELD(f, smallEgg);
  ENGINE_FIELD(f, eggAux);
  ENGINE_FIELD(f, qtdeCoinsEgg);
  ENGINE_FIELD(f, typeEgg);
  ENGINE_FIELD(f, angleEffect);
  ENGINE_FIELD(f, velEffect);
  ENGINE_FIELD(f, imageEgg);
  ENGINE_FIELD(f, commonEgg);
  ENGINE_FIELD(f, goldenEgg);
  ENGINE_FIELD(f, imageCommon);
  // The pictures by habitat add their own fields to the same list.
  pictures.describe(f);
  // FindReferences has no look-up for these three objects, so they are listed here.
  ENGINE_FIELD(f, buttons);
  ENGINE_FIELD(f, gameGems);
  ENGINE_FIELD(f, coinNumber5);
}

}  // namespace game
