// The move to the next egg, the end of a stage and the stage panel.
#include <algorithm>
#include <climits>

#include "game/ads/AdsController.h"
#include "game/breaking_tools/ItemBreaker.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/stage/Background.h"
#include "game/stage/BigEgg.h"
#include "game/stage/ProgressBar.h"
#include "game/stage/SmallEgg.h"
#include "game/stage/StageNumbers.h"
#include "game/telemetry/FbDatabase.h"
#include "platform/engine/Lookup.h"
#include "platform/services/Preferences.h"

namespace game {

// Either ends the stage, when eggsOpened has reached qtdeEggs or the stage is golden, or hands the
// breaking tool back for the next egg. The next egg is chosen before that test, and only up to the
// tenth opening.
void BigEgg::NextEgg() {
  // The count stops at INT_MAX, since one more step would overflow a signed int.
  if (numEggOpening < INT_MAX) ++numEggOpening;
  if (numEggOpening <= 10) ChooseNextEgg();
  if (eggsOpened >= qtdeEggs || faseGolden) {
    FinishStage();
    return;
  }
  auto* ads = AdsController::instance();
  // An ad is looked for only from stage 2 on, in the first three openings and while hasVideo is
  // still false. The finished flag is cleared here even when no ad turns out to be loaded.
  if (!hasVideo && numeroFase >= 2 && numEggOpening <= 3 && ads) {
    hasVideo = ads->RewardedIsLoaded();
    ads->rewardedVideoFinished = false;
  }
  if (itemBreaker) itemBreaker->setActive(true);
  if (itemBreakerClass) itemBreakerClass->SetLayerDefault();
}

// Resets the row, then takes one of two ways out. With coins stored, a rewarded ad loaded and a
// coins panel present, that panel opens and the method returns early; otherwise the stage panel
// opens at once.
void BigEgg::FinishStage() {
  for (auto** small : RowEggClasses())
    if (*small) (*small)->opened = false;
  eggsOpened = 0;
  OcultaStageNumbers();
  auto* ads = AdsController::instance();
  if (prefs().getInt("QTDCOINSGAMEPLAY", 0) > 0 && ads && ads->RewardedIsLoaded() &&
      panelCoinsGameplayClass) {
    if (pressArea_) {
      // The radius is kept before it is zeroed. ShowPanelStage stores it again only when it is
      // above 0, so passing through both methods does not replace the kept size with 0.
      colliderSizeDefault = pressArea_->radius;
      pressArea_->radius = 0;
      pressArea_->setEnabled(false);
    }
    if (buttonHome) buttonHome->setActive(false);
    // The last egg's remaining hits would float over the panel.
    RefreshLabelClicks(false);
    if (numberClicksEgg) numberClicksEgg->setActive(false);
    panelCoinsGameplayClass->TurnVisible(true);
    return;
  }
  // Cleared before the call, because ShowPanelStage raises the stored stage number only when
  // faseGolden is false.
  faseGolden = false;
  ShowPanelStage(true, false);
}

// Does nothing when show is false. With backing true the panel is rebuilt from the stored stage,
// without the sound, the stage increase or the save that belong to a finished stage.
void BigEgg::ShowPanelStage(bool show, bool backing) {
  if (!show) return;
  engine::GameObject* stageWord = world().findAny("Stage");
  engine::GameObject* clearedWord = world().findAny("Cleared");
  const float c = CenterX();

  if (backgroundClass) backgroundClass->ChooseBackgroundDefault();
  RemoveSmallEggs();
  if (gameLevels) gameLevels->setActive(false);
  if (gameCoins) gameCoins->setActive(false);
  // Back from the album over a stage in progress, the coins that stage paid so far stay for its
  // own coins panel; only a stage that ends gives them up.
  if (!backing)
    for (const char* key : {"QTDCOINSGAMEPLAY", "QTDGEMSGAMEPLAY"})
      if (prefs().has(key)) prefs().remove(key);
  auto copies = findAllWithTag("ZibbetSmallParte");
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) world().destroy(*it);
  if (pressArea_) {
    if (pressArea_->radius > 0) colliderSizeDefault = pressArea_->radius;
    pressArea_->radius = 0;
    pressArea_->setEnabled(false);
  }
  if (progressBar) progressBar->setActive(false);
  hasVideo = false;
  hasGameplaySaves = false;

  for (auto* o : {panel, stageWord, clearedWord}) SetX(o, c);
  if (spRenderer) spRenderer->sortingLayer = "LabelsStage";

  if (backing) {
    // Widened to long long so that subtracting 1 from the lowest int cannot overflow. A stored
    // STAGE of 8 gives 7 here, and the increment further down brings it back to 8.
    long long last = static_cast<long long>(prefs().getInt("STAGE", 1)) - 1;
    numeroFase = static_cast<int>(std::max(0LL, last));
  }
  // A waiting numeroFaseReal replaces the stage number once and is then set back to 0, so the next
  // panel does not use it again.
  if (numeroFaseReal > 0 && !backing) {
    numeroFase = numeroFaseReal;
    NumeroFaseReal(0);
  }
  if (numeroFase > kMaxStageShown) numeroFase = kMaxStageShown;
  StageDigitsLayout(numeroFase);
  StageNumbers* digits[] = {stageNumber1, stageNumber2, stageNumber3, stageNumber4};
  const int used = std::min(4, DigitCount(numeroFase));
  for (int i = 0; i < used; ++i)
    if (digits[i]) SetLayer(&digits[i]->gameObject(), "LabelsStage");

  SetX(circleClickEgg, -500);
  SetX(buttonPlay, c);
  SetX(buttons, c);
  if (buttonVote) buttonVote->setActive(numeroFase >= qtdeFasesVote);
  maximizeButtonPlay = true;
  maximizeButtonTrovary = true;
  // PlayClick measures its waiting time from this stamp.
  prefs().setFloat("HoraPanel", Clock());

  for (int i = 0; i < used; ++i)
    if (digits[i]) digits[i]->numeroEscolhido = DigitOf(numeroFase, i + 1);
  // Raised only after the digits are set: the panel shows the stage just ended, while the bar and
  // the stored number get the next one. Ending stage 12 shows 12 and passes 13 on. At
  // kMaxStageShown the number stays where it is.
  numeroFase = std::min(numeroFase + 1, kMaxStageShown);
  if (progressBarClass) progressBarClass->SetSize(numeroFase);
  SetLayer(buttonPlay, "ButtonStage");

  if (!backing) {
    if (auto* sound = engine::componentOf<engine::AudioSource>(panel)) {
      sound->play();
      // Play stays blocked for the length of the sound plus half a second: a clip of 2 seconds
      // gives 2.5.
      tempoPanelFase = static_cast<float>(sound->clipLength()) + 0.5f;
    }
    if (!faseGolden) IncreaseStageNumber(numeroFase);
    UpdateTimePlaying();
    if (auto* db = FbDatabase::instance()) db->Save();
  } else if (itemBreaker && itemBreaker->activeSelf()) {
    itemBreaker->setActive(false);
    if (spRenderer) spRenderer->setSprite(imageCommon);
  }
  SetY(&gameObject(), 0);
  ReportCounters();
}

// A tap that comes before tempoPanelFase has passed since HoraPanel is dropped, not queued.
void BigEgg::PlayClick() {
  if (Clock() - prefs().getFloat("HoraPanel", 0) < tempoPanelFase) return;
  world().loadScene("Gameplay");
  if (buttonPlay)
    if (auto* sound = buttonPlay->getComponent<engine::AudioSource>()) sound->play();
}

// Moves both buttons one step along their pulse. The limit is tested before the step, so a scale
// can pass it by part of a step, and the call that turns the direction leaves the size as it is.
// Only x is tested; y takes the same steps. The play button moves twice as fast.
void BigEgg::MakeZoomButtonTrovary() {
  auto pulse = [](engine::GameObject* button, bool& growing, float lo, float hi, float step) {
    if (!button) return;
    auto& s = button->transform.localScale;
    if (growing) {
      if (s.x >= hi)
        growing = false;
      else
        s.x += step, s.y += step;
    } else if (s.x <= lo) {
      growing = true;
    } else {
      s.x -= step, s.y -= step;
    }
  };
  pulse(buttonTrovary, maximizeButtonTrovary, scaleMinBtTrovary, scaleMaxBtTrovary, velocidadeZoomButton);
  pulse(buttonPlay, maximizeButtonPlay, scaleMinBtPlay, scaleMaxBtPlay, 2 * velocidadeZoomButton);
}

}  // namespace game
