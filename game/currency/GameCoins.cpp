/*
 * Shows the coin total as digits and launches bursts of flying coins and gems. The shorter
 * CreateCoins forms start the full one, which makes the prefabs one at a time, sets each Coin's
 * route and counts down the labels on the double-coins button. The totals are not changed here:
 * each Coin stores its own change on arrival and calls RefreshCoinsCounter. The burst marks itself
 * in the game manager through flyingCoins until no coin or gem is left.
 */
#include "game/currency/GameCoins.h"

#include "game/core/GameManager.h"
#include "game/currency/Coin.h"
#include "game/currency/CounterDigits.h"
#include "game/currency/DoubleCoinsButton.h"
#include "game/effects/Shake.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(GameCoins)

using counter::layerOf;
using counter::putOnLayer;
using counter::show;

void GameCoins::awake() {
  if (!versionWithCoins) return;
  coinNumbers.Find(*this, "CoinNumber");
  // Must come before the refresh, which draws the fifth digit through this pointer.
  coinNumbers5Class = engine::componentOf<StageNumbers>(coinNumber5);
  RefreshCoinsCounter();
  shakeClass = getComponent<Shake>();
  // These layers are remembered so that SetGameCoinsLayer can restore them when it is given empty
  // names.
  layerGameCoinDefault = layerOf(&gameObject());
  layerCoinDefault = layerOf(coinNumbers.objects[0]);
}

void GameCoins::RefreshCoinsCounter() { RefreshCoinsCounter(prefs().getInt("TOTALCOINS", 0)); }

void GameCoins::RefreshCoinsCounter(int value) {
  qtdeCoinsTotal = value;
  coinNumbers.Show(value, DigitPad::zero);
  // The fifth digit appears only from 10000 up, and the panel moves by 0.5 while it is shown.
  // Falling back to 9999 or less undoes both.
  if (value > 9999) {
    if (coinNumber5 && !coinNumber5->activeSelf()) coinNumber5->setActive(true);
    if (panelCoins) panelCoins->transform.localPosition.x = 0.5f;
    show(coinNumbers5Class, DigitOf(value, 5));
  } else if (coinNumber5 && coinNumber5->activeSelf()) {
    coinNumber5->setActive(false);
    if (panelCoins) panelCoins->transform.localPosition.x = 0;
  }
}

void GameCoins::ShakeObject() {
  if (shakeClass) shakeClass->active = true;
}

void GameCoins::SetGameCoinsLayer(const std::string& layerGameCoin, const std::string& layerNumber) {
  putOnLayer(&gameObject(), layerGameCoin.empty() ? layerGameCoinDefault : layerGameCoin);
  const std::string& digits = layerNumber.empty() ? layerCoinDefault : layerNumber;
  for (auto* o : coinNumbers.objects) putOnLayer(o, digits);
}

engine::Routine GameCoins::CreateCoins(int qtdeCoins, engine::GameObject* origin,
                                       engine::GameObject* destination, bool increase) {
  // The burst runs as a routine of its own, so waiting for this form does not wait for the coins
  // to land.
  startRoutine(CreateCoins(qtdeCoins, origin, destination, increase, 0, nullptr));
  co_await engine::seconds(0);
}

engine::Routine GameCoins::CreateCoins(int qtdeCoins, engine::GameObject* origin,
                                       engine::GameObject* destination, bool increase, int qtdGems) {
  startRoutine(CreateCoins(qtdeCoins, origin, destination, increase, qtdGems, nullptr));
  co_await engine::nextFrame();
}

engine::Routine GameCoins::CreateCoins(int qtdeCoins, engine::GameObject* origin,
                                       engine::GameObject* destination, bool increase, int qtdGems,
                                       engine::GameObject* originGem) {
  if (GameManager* gm = GameManager::instance()) {
    // playingCoin is cleared by BigCoin when a pulse ends, flyingCoins at the end of this routine.
    gm->playingCoin = true;
    gm->flyingCoins = true;
  }
  co_await engine::seconds(0.5f);

  int qtdeCoinsLabel = qtdeCoins;
  int qtdeGemsLabel = qtdGems;
  std::string prefabName = "Coin";
  DoubleCoinsButton* button = engine::componentOf<DoubleCoinsButton>(find("ButtonPlayAd"));

  // Coins go first, then gems: with 3 coins and 2 gems, i from 0 to 2 makes coins and 3 to 4 gems.
  // Their pauses add up to 3 * 0.25 + 2 * 0.5 = 1.75 seconds.
  for (int i = 0; i < qtdeCoins + qtdGems; ++i) {
    if (i >= qtdeCoins && qtdGems > 0) prefabName = "Gem";
    bool gem = prefabName == "Gem";
    engine::GameObject* made = nullptr;
    try {
      made = world().instantiate("Prefabs/" + prefabName, engine::Vec3());
    } catch (const std::exception& e) {
      // The burst must still end, or the play scene would wait for it for ever.
      log(std::string("CreateCoins: ") + e.what());
    }
    float pause = 0.25f;
    if (Coin* coin = engine::componentOf<Coin>(made)) {
      // The burst lasts several frames, so the objects passed in may be destroyed meanwhile and
      // are checked for each coin. A coin left without a destination is counted on its first fixed
      // step.
      coin->origin = world().alive(origin) ? origin : nullptr;
      if (!gem) {
        coin->destination = world().alive(destination) ? destination : nullptr;
      } else {
        if (world().alive(originGem)) coin->origin = originGem;
        coin->typeCoin = TypeCoin::gem;
        engine::GameObject* bigGem = increase ? find("BigGem") : nullptr;
        // Earned gems prefer the "BigGem" icon; spent ones, or a scene without that icon, use the
        // caller's destination.
        coin->destination = bigGem ? bigGem : (world().alive(destination) ? destination : nullptr);
        coin->spin = false;
        coin->accelY = 0.0006f;
        pause = 0.5f;
      }
      coin->increaseValue = increase;
    }
    if (button) {
      if (!gem)
        --qtdeCoinsLabel;
      else if (qtdeGemsLabel != 0)
        --qtdeGemsLabel;
      button->SetCoinNumbers(qtdeCoinsLabel, qtdeGemsLabel, find("NumDoubleCoins1"), find("NumDoubleCoins2"),
                             find("NumDoubleCoins3"));
    }
    co_await engine::seconds(pause);
  }

  while (findWithTag("Coin") || findWithTag("Gem")) co_await engine::seconds(0.1f);
  // The wait before this goes by tag, so coins of another burst still in flight also hold the flag
  // up.
  if (GameManager* gm = GameManager::instance()) gm->flyingCoins = false;
}

void GameCoins::describe(engine::Fields& f) {
  coinNumbers.describe(f, "coinNumber", "coinNumbers");
  ENGINE_FIELD(f, coinNumber5);
  ENGINE_FIELD(f, coinNumbers5Class);
  ENGINE_FIELD(f, qtdeCoinsTotal);
  ENGINE_FIELD(f, versionWithCoins);
  ENGINE_FIELD(f, shakeClass);
  ENGINE_FIELD(f, layerGameCoinDefault);
  ENGINE_FIELD(f, layerCoinDefault);
  ENGINE_FIELD(f, panelCoins);
}

}  // namespace game
