// The digit displays of the play scene: level, coins, stage panel, golden countdown and the
// remaining hits on the egg.
#include "game/effects/Leaves.h"
#include "game/stage/BigEgg.h"
#include "game/stage/DigitCounter.h"
#include "game/stage/StageNumbers.h"
#include "platform/services/Preferences.h"

namespace game {

namespace {
void show(StageNumbers* digit, int value) {
  if (digit) digit->numeroEscolhido = value;
}
}  // namespace

// Offsets run from the units digit, rightmost, to the highest digit, half a unit apart and centred
// on zero. Any count other than 1 to 3 gets four entries, so a caller can index a four-digit array
// with them.
std::vector<float> BigEgg::StageDigitOffsets(int digits) {
  switch (digits) {
    case 1:
      return {0};
    case 2:
      return {0.25f, -0.25f};
    case 3:
      return {0.5f, 0, -0.5f};
    default:
      return {0.75f, 0.25f, -0.25f, -0.75f};
  }
}

void BigEgg::RefreshLevelCounter() {
  if (stageBonus) return;
  ShowNumber(std::array{levelNumber1, levelNumber2, levelNumber3, levelNumber4}, numeroFase, DigitPad::blank);
}

void BigEgg::RefreshCoinsCounter() {
  int total = prefs().getInt("TOTALCOINS", 0);
  qtdeCoinsTotal = static_cast<float>(total);
  ShowNumber(std::array{coinNumber1, coinNumber2, coinNumber3, coinNumber4}, total, DigitPad::blank);
}

void BigEgg::RefreshLabelClicks(bool showLabel) {
  engine::GameObject* units = numberClicksEgg1 ? &numberClicksEgg1->gameObject() : nullptr;
  engine::GameObject* tens = numberClicksEgg2 ? &numberClicksEgg2->gameObject() : nullptr;
  if (!showLabel) {
    if (units) units->setActive(false);
    if (tens) tens->setActive(false);
    return;
  }
  // Widened before subtracting so the difference cannot overflow an int. With 15 hits needed and 3
  // made, r is 12: the 2 goes to x 0.15 and the 1 to -0.15. A result below 10, negative included,
  // takes the one-digit layout.
  long long r = static_cast<long long>(qtdeClicksOpen) - qtdeClicks;
  auto place = [](engine::GameObject* o, float x) {
    if (o) o->transform.localPosition = engine::Vec3(x, o->transform.localPosition.y, 0);
  };
  if (units) units->setActive(true);
  if (r < 10) {
    if (tens) tens->setActive(false);
    place(units, 0);
  } else {
    if (tens) tens->setActive(true);
    place(units, 0.15f);
    place(tens, -0.15f);
  }
  show(numberClicksEgg1, DigitOf(r, 1));
  if (r >= 10) show(numberClicksEgg2, DigitOf(r, 2));
}

void BigEgg::StageDigitsLayout(int n) {
  float c = CenterX();
  auto offsets = StageDigitOffsets(DigitCount(n));
  StageNumbers* digits[] = {stageNumber1, stageNumber2, stageNumber3, stageNumber4};
  for (size_t i = 0; i < offsets.size(); ++i)
    if (digits[i]) SetX(&digits[i]->gameObject(), c + offsets[i]);
}

// The x positions follow the current count n, while the layer follows the start: a countdown from
// 100 keeps three digits on "LabelsStage" even when n has dropped to 9.
void BigEgg::PosicionaContadorClicks(int n) {
  StageDigitsLayout(n);
  StageNumbers* digits[] = {stageNumber1, stageNumber2, stageNumber3, stageNumber4};
  const int from[] = {0, 10, 100, 1000};
  // The digits in use follow where the countdown starts (a bonus egg counts from 100 on any stage).
  for (size_t i = 0; i < 4; ++i)
    if (digits[i] && GoldenCountdownStart() >= from[i]) SetLayer(&digits[i]->gameObject(), "LabelsStage");
}

void BigEgg::AtualizaContadorClicks(int n) {
  StageNumbers* digits[] = {stageNumber1, stageNumber2, stageNumber3, stageNumber4};
  // At zero the digits get -1 instead of a numeral, and the leaf step stays as it was.
  if (n == 0) {
    for (auto* d : digits) show(d, -1);
    return;
  }
  for (int k = 1; k <= 4; ++k) show(digits[k - 1], DigitOf(n, k));

  const float v = static_cast<float>(n);
  // The golden thresholds split the countdown into six steps. For a total of 100 they begin as 83,
  // 66, 50, 33 and 16, so 90 gives step 1, 84 gives step 2, 30 gives step 5 and 17 falls through
  // to step 6.
  int step = 6;
  if (v > qtdeClicksGoldenEtapa1 + 1)
    step = 1;
  else if (v > qtdeClicksGoldenEtapa2 + 1)
    step = 2;
  else if (v > qtdeClicksGoldenEtapa3)
    step = 3;
  else if (v > qtdeClicksGoldenEtapa4 + 1)
    step = 4;
  else if (v > qtdeClicksGoldenEtapa5 + 1)
    step = 5;
  if (step == 1) {
    etapaFolhas = 1;
  } else if (step <= 5) {
    // Leaves are set for steps 2 to 5 just once, on entering the step, because this runs again on
    // each golden hit.
    if (etapaFolhas != static_cast<float>(step)) {
      etapaFolhas = static_cast<float>(step);
      if (leavesClass) leavesClass->SetQtdLeaves(step);
    }
  } else {
    etapaFolhas = 6;
    if (leavesClass) leavesClass->SetQtdLeaves(10);
  }
  if (n == GoldenCountdownStart()) etapaFolhas = 1;
}

// Changes the layer alone; the digits keep their values and positions until
// PosicionaContadorClicks raises them again.
void BigEgg::OcultaStageNumbers() {
  for (auto* d : {stageNumber1, stageNumber2, stageNumber3, stageNumber4})
    if (d) SetLayer(&d->gameObject(), "Default");
}

}  // namespace game
