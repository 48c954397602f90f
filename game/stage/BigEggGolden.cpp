// Golden and bonus stages: the layout of the stage, the golden egg's count, swing and cracks.
#include <cmath>

#include "game/breaking_tools/ItemBreaker.h"
#include "game/core/GameManager.h"
#include "game/creatures/Animal.h"
#include "game/effects/Leaves.h"
#include "game/stage/BigEgg.h"

namespace game {

namespace {
constexpr float kGoldenSwingLimit = 8;
constexpr float kGoldenCrackSwingLimit = 20;
constexpr float kGoldenOpeningSpeed = 15;
constexpr float kGoldenSpeedUp = 0.05f;
constexpr int kBonusGoldenVideos = 100;
}  // namespace

bool BigEgg::IsBonusCount(int videos) {
  return videos == 5 || videos == 15 || videos == 30 || videos == 50 || videos == 100;
}

// Decides between golden and ordinary layout. It relies on numeroFase, stageBonus and numVideo
// being set already, and an open panel rules out the golden layout.
void BigEgg::DefineLayoutFaseGolden() {
  auto* gm = GameManager::instance();
  bool onPanel = gm && gm->showPanel;
  // A tenth stage below 100 is played as stage 100 while its own number is kept aside: stage 30
  // stores 30 and plays as 100. ShowPanelStage puts the stored number back.
  if (numeroFase < 100 && numeroFase % 10 == 0 && !onPanel) {
    NumeroFaseReal(numeroFase);
    numeroFase = 100;
  }
  bool golden = stageBonus ? numVideo == kBonusGoldenVideos : numeroFase % 10 == 0;
  faseGolden = golden && !onPanel;

  if (!faseGolden) {
    if (stageBonus) {
      // The order matters: SetImageEgg reads the difficulty held by the animal, and the label then
      // reads the qtdeClicksOpen that SetImageEgg sets.
      ChooseBonusAnimal();
      SetImageEgg();
      RefreshLabelClicks(true);
    } else if (spRenderer) {
      spRenderer->setSprite(imageEgg);
    }
    transform().localScale = engine::Vec3(normalScale_.x, normalScale_.y, 0);
    EnableObjectCollectors(true);
  } else {
    // The total is cut into sixths, rounded down, and Etapa1 is the highest. A total of 100 gives
    // 16, 33, 50, 66 and 83 from Etapa5 up to Etapa1; stage 200 gives 33, 66, 100, 133 and 166.
    qtdeClicksGoldenTotal = stageBonus ? 100.0f : static_cast<float>(numeroFase);
    const float x = qtdeClicksGoldenTotal / 6.0f;
    qtdeClicksGoldenEtapa5 = std::floor(x);
    qtdeClicksGoldenEtapa1 = std::floor(5 * x);
    qtdeClicksGoldenEtapa2 = std::floor(4 * x);
    qtdeClicksGoldenEtapa3 = std::floor(3 * x);
    qtdeClicksGoldenEtapa4 = std::floor(2 * x);
    // Set before SetImageEgg, which tests this field to take its golden branch.
    difficultEgg = Eggs::golden;
    SetImageEgg();
    if (animalClass) animalClass->ChooseAnimal("", "E");
    int n = GoldenCountdownStart();
    AtualizaContadorClicks(n);
    PosicionaContadorClicks(n);
    InactiveSmallEggs();
    EnableObjectCollectors(false);
    if (leavesClass) leavesClass->gameObject().setActive(true);
  }
  if (itemBreakerClass) itemBreakerClass->SetWeapon("hand");
}

std::string BigEgg::BonusListLetter(int videos) {
  if (videos >= 30) return "R";
  if (videos >= 15) return "M";
  return "C";
}

void BigEgg::ChooseBonusAnimal() {
  if (!animalClass) return;
  const std::string list = BonusListLetter(numVideo);
  // The stage background's habitats first; a list with none of them there draws from every habitat.
  animalClass->animalChoosed.clear();
  // An empty result means the list has nothing for the stage's habitats, so the second call drops
  // that restriction.
  if (animalClass->ChooseAnimal(typesBackground, list).empty()) animalClass->ChooseAnimal("", list);
  typeEgg = animalClass->typeEgg;
  const std::string* picture = pictures.For(typeEgg);
  if (spRenderer && picture && !picture->empty()) spRenderer->setSprite(*picture);
}

// Sets the hits needed and the coins paid. The sprite changes in the golden case alone; otherwise
// the animal's difficulty decides, a missing animal counts as common, and an unlisted difficulty
// keeps the previous values.
void BigEgg::SetImageEgg() {
  if (difficultEgg == Eggs::golden) {
    if (spRenderer) spRenderer->setSprite(goldenEgg);
    qtdeClicksOpen = 100;
    qtdeCoinsEgg = 10;
    qtdGemsEgg = 1;
    return;
  }
  switch (animalClass ? animalClass->difficultEgg : Eggs::common) {
    case Eggs::common:
      qtdeClicksOpen = 10, qtdeCoinsEgg = 1;
      break;
    case Eggs::medium:
      qtdeClicksOpen = 15, qtdeCoinsEgg = 2;
      break;
    case Eggs::rare:
      qtdeClicksOpen = 20, qtdeCoinsEgg = 3;
      break;
    case Eggs::mrare:
      qtdeClicksOpen = 30, qtdeCoinsEgg = 5;
      break;
    default:
      break;
  }
}

void BigEgg::GoldenHit() {
  ShowStarRandom();
  int n = GoldenCountdownStart() - qtdeClicks;
  PosicionaContadorClicks(n);
  AtualizaContadorClicks(n);
}

// Picks the swing for the current hit count. The float comparisons are exact because the
// thresholds are whole numbers; with a total of 100 the crack swing runs at 16, 33, 50, 66, 83 and
// 100 hits.
void BigEgg::MovimentaGoldenEgg() {
  if (!moveEgg) return;
  const float hits = static_cast<float>(qtdeClicks);
  bool atCount = hits == qtdeClicksGoldenEtapa1 || hits == qtdeClicksGoldenEtapa2 ||
                 hits == qtdeClicksGoldenEtapa3 || hits == qtdeClicksGoldenEtapa4 ||
                 hits == qtdeClicksGoldenEtapa5 || hits == qtdeClicksGoldenTotal;
  if (atCount)
    MovimentaGoldenEgg2();
  else
    MovimentaGoldenEgg1();
}

// The plain swing: each call turns the egg by twice velocidade and reverses just past 8 either
// way. A pass counts when the angle lands exactly on 0, and the fourth pass stops the egg.
void BigEgg::MovimentaGoldenEgg1() {
  const float s = 2 * velocidade;
  if (movendoEsquerda) {
    angle += s;
    if (angle > kGoldenSwingLimit) movendoEsquerda = false;
  } else {
    angle -= s;
    if (angle < -kGoldenSwingLimit) movendoEsquerda = true;
  }
  if (angle == 0) qtdeMovs += 1;
  if (qtdeMovs > 3) moveEgg = false;
}

void BigEgg::MovimentaGoldenEgg2() {
  const float hits = static_cast<float>(qtdeClicks);
  const float counts[] = {qtdeClicksGoldenEtapa1, qtdeClicksGoldenEtapa2, qtdeClicksGoldenEtapa3,
                          qtdeClicksGoldenEtapa4, qtdeClicksGoldenEtapa5};
  // "RachadoGolden5" comes at the highest count, "RachadoGolden1" at the lowest.
  auto cracks = GoldenCracks();
  // Counts run from highest to lowest and cracks the other way, hence 4 - i. Testing with >= also
  // shows a lower crack that an earlier hit left hidden.
  for (size_t i = 0; i < 5; ++i) {
    engine::GameObject* crack = cracks[4 - i];
    if (crack && !crack->activeSelf() && hits >= counts[i]) crack->setActive(true);
  }

  if (movendoEsquerda) {
    angle += velocidade;
    if (angle > kGoldenCrackSwingLimit) movendoEsquerda = false;
  } else {
    angle -= velocidade;
    if (angle < -kGoldenCrackSwingLimit) movendoEsquerda = true;
  }
  if (angle == 0) qtdeMovs += 1;
  // Nothing below happens until the egg has passed the middle three times.
  if (qtdeMovs <= 2) return;

  bool special = animalClass && animalClass->EhEspecial();
  // On the last hit with a special animal the egg swings faster by 0.05 a call until the speed
  // reaches 15. Stamping horaOpenEgg then starts the swelling in OpenEgg, and the test for 0 keeps
  // the stamp from being renewed.
  if (hits == qtdeClicksGoldenTotal && special && horaOpenEgg == 0) {
    // The speed equals the default just before its first increase, so the sound plays once per
    // opening.
    if (velocidade == velocidadePadrao) PlaySound(2, 0.25f);
    velocidade += kGoldenSpeedUp;
    if (velocidade >= kGoldenOpeningSpeed) horaOpenEgg = Clock();
    return;
  }
  bool laterCount = hits == qtdeClicksGoldenEtapa4 || hits == qtdeClicksGoldenEtapa3 ||
                    hits == qtdeClicksGoldenEtapa2 || hits == qtdeClicksGoldenEtapa1;
  // The first crack's swing ends after three passes, the later ones after four.
  if (hits == qtdeClicksGoldenEtapa5 || (laterCount && qtdeMovs > 3)) moveEgg = false;
}

// Keeps hidden cracks reachable. MovimentaGoldenEgg compares for equality, so a threshold already
// passed would never match again; after 20 hits, a hidden crack due at 16 is moved to 21.
void BigEgg::UpdateQtdeClicksGoldenStages() {
  const float least = static_cast<float>(qtdeClicks + 1);
  float* counts[] = {&qtdeClicksGoldenEtapa5, &qtdeClicksGoldenEtapa4, &qtdeClicksGoldenEtapa3,
                     &qtdeClicksGoldenEtapa2, &qtdeClicksGoldenEtapa1};
  auto cracks = GoldenCracks();
  for (size_t i = 0; i < 5; ++i)
    if (cracks[i] && !cracks[i]->activeSelf() && *counts[i] < least) *counts[i] = least;
}

void BigEgg::OpenGoldenEgg() {
  // The golden egg is recorded here, as it opens, which is why ShowZbt skips RecordReveal on
  // golden stages.
  if (animalClass) RecordReveal(animalClass->animalChoosed);
  // For a stage played as 100, numeroFaseReal still holds the stage reached, so stage 30 moves on
  // from 30.
  int r = numeroFaseReal >= 100 ? numeroFase : numeroFaseReal;
  IncreaseStageNumber(NextStage(r));
}

}  // namespace game
