/*
 * Grows a reward panel in, waits while won coins are flying, and shrinks it away before handing
 * over to the stage panel. TurnVisible, ClosePanel and winningCoins set flags, and fixedUpdate
 * works on one of them per step: growing comes first, then closing, then the wait for the coins.
 * The amounts shown are read from the preferences each time the panel opens.
 */
#include "game/currency/PanelCoinsGameplay.h"

#include "game/ads/AdsController.h"
#include "game/core/GameManager.h"
#include "game/currency/ButtonCloseCoinsPanel.h"
#include "game/currency/DoubleCoinsButton.h"
#include "game/menu/PanelWhite.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(PanelCoinsGameplay)

namespace {
// Scale steps of 0.1 add up with float rounding; a limit within this counts as reached.
constexpr float kReach = 1e-4f;
}  // namespace

void PanelCoinsGameplay::awake() {
  gameObject().name = "PanelCoinsGameplay";
  sizeXDefault = transform().localScale.x;
  // Width starts 0.2 ahead of height and both change by 0.1 a step, so the gap stays. With a
  // sizeXDefault of 1, growth ends after 8 steps at 1.0 by 0.8.
  transform().localScale = engine::Vec3(0.2f, 0, 0);
  try {
    // The backdrop is optional: if making it throws, the error is logged, panelWhiteClass stays
    // null and each later use tests for that.
    if (engine::GameObject* white = world().instantiate("Prefabs/PanelWhite", engine::Vec3()))
      panelWhiteClass = white->getComponent<PanelWhite>();
  } catch (const std::exception& e) {
    log(std::string("PanelCoinsGameplay: ") + e.what());
  }
  if (panelWhiteClass) panelWhiteClass->SortingLayerName("ItemsTrovary");
  auto p = transform().position();
  transform().setPosition(0, p.y, p.z);
  if (AdsController* ads = AdsController::instance()) ads->rewardedVideoFinished = false;
}

void PanelCoinsGameplay::start() {
  bigEggClass = engine::componentOf<BigEgg>(find("BigEgg"));
  // Hidden only after awake and start have gathered the references; TurnVisible(true) switches it
  // on again.
  gameObject().setActive(false);
}

DoubleCoinsButton* PanelCoinsGameplay::button() const {
  return engine::componentOf<DoubleCoinsButton>(buttonVideoGameplay);
}

// Hiding here is immediate. The animated way out is ClosePanel(true).
void PanelCoinsGameplay::TurnVisible(bool value) {
  if (!value) {
    gameObject().setActive(false);
    isVisible = false;
    return;
  }
  turnVisible = true;
  gameObject().setActive(true);
  isVisible = true;
  int coins = prefs().getInt("QTDCOINSGAMEPLAY", 0);
  int gems = prefs().getInt("QTDGEMSGAMEPLAY", 0);
  if (DoubleCoinsButton* b = button())
    b->SetCoinNumbers(coins, gems, numDoubleCoins1, numDoubleCoins2, numDoubleCoins3);
  startRoutine(ShowButtonClose());
  if (gems > 0 && particlesGems) particlesGems->play();
}

bool PanelCoinsGameplay::onBack() {
  if (!isVisible) return false;
  // The key goes through the button's own onPress, so both ways of closing share one path.
  if (btClose && btClose->activeInHierarchy())
    if (auto* close = btClose->getComponent<ButtonCloseCoinsPanel>()) close->onPress();
  return true;
}

void PanelCoinsGameplay::ClosePanel(bool value) {
  closePanel = value;
  // Cleared for either value, not just for true. Leaves reads the same flag and ends its shower
  // when it drops.
  if (bigEggClass) bigEggClass->faseGolden = false;
}

// The wait lasts 3.5 s, whatever the name says; it leaves the result on view before the shrink
// begins.
engine::Routine PanelCoinsGameplay::WaitTwoSeconds() {
  co_await engine::seconds(3.5f);
  ClosePanel(true);
}

engine::Routine PanelCoinsGameplay::ShowButtonClose() {
  co_await engine::seconds(2.5f);
  if (btClose) btClose->setActive(true);
}

void PanelCoinsGameplay::fixedUpdate() {
  auto& s = transform().localScale;
  if (turnVisible) {
    s = engine::Vec3(s.x + 0.1f, s.y + 0.1f, 0);
    if (s.x >= sizeXDefault - kReach) {
      turnVisible = false;
      if (panelWhiteClass) panelWhiteClass->ShowWithoutFade(true);
    }
  } else if (closePanel) {
    s = engine::Vec3(s.x - 0.1f, s.y - 0.1f, 0);
    // The shrink stops at the width awake set, where height is back to about 0, so the next
    // opening grows from the same start.
    if (s.x <= 0.2f + kReach) {
      closePanel = false;
      if (panelWhiteClass) panelWhiteClass->TurnActive(false);
      if (engine::GameObject* gems = find("GameGems")) gems->setActive(false);
      if (bigEggClass) bigEggClass->ShowPanelStage(true, false);
      gameObject().setActive(false);
    }
  } else if (winningCoins) {
    GameManager* gm = GameManager::instance();
    // A missing GameManager counts as no coins in flight, so the panel still closes.
    if (!gm || !gm->flyingCoins) {
      startRoutine(WaitTwoSeconds());
      // Cleared at once so that a single closing routine is started, not another on every step of
      // the 3.5 s wait.
      winningCoins = false;
    }
  }
}

void PanelCoinsGameplay::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sizeXDefault);
  ENGINE_FIELD(f, turnVisible);
  ENGINE_FIELD(f, closePanel);
  ENGINE_FIELD(f, isVisible);
  ENGINE_FIELD(f, winningCoins);
  ENGINE_FIELD(f, panelWhiteClass);
  ENGINE_FIELD(f, buttonVideoGameplay);
  ENGINE_FIELD(f, numDoubleCoins1);
  ENGINE_FIELD(f, numDoubleCoins2);
  ENGINE_FIELD(f, numDoubleCoins3);
  ENGINE_FIELD(f, btClose);
  ENGINE_FIELD(f, particlesGems);
  ENGINE_FIELD(f, bigEggClass);
}

}  // namespace game
