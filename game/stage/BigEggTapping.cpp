// Tapping and cracking of the big egg: the counted hit, the swing, the cracks and the stars.
#include "game/breaking_tools/ItemBreaker.h"
#include "game/creatures/Animal.h"
#include "game/stage/BigEgg.h"

namespace game {

namespace {
// Both limits are tested after the step is added, so the angle passes them slightly before the
// direction turns.
constexpr float kSwingLimit = 20;
constexpr float kJumpRockLimit = 8;
constexpr float kDoubleSpeed = 1.5f;
}  // namespace

// A tap is dropped while a swing (moveEgg) or a jump (jumping) runs, so one movement counts one
// hit. In movement 1 the hit counts here; in movement 2 this just requests the jump, and
// EggMovements::Land counts the hit.
void BigEgg::CheckEggClick() {
  if (gameObject().name != "BigEgg" || moveEgg || !clickMouseButton || jumping) return;
  if (!spRenderer || spRenderer->sortingLayer != "Egg") {
    // The egg is open: the tap belongs to the reveal.
    RevealTap();
    return;
  }
  if (horaStar == 0) ShowStar(false);
  if (numMovimento == 1) {
    PlaySound(0);
    float s = velocidade;
    if (velocityDouble) s *= kDoubleSpeed;
    if (faseGolden) s *= 2;
    angle += s;
    moveEgg = true;
    movendoEsquerda = true;
    qtdeMovs = 0;
    qtdeClicks += power;
    // The cap matters because MovimentaEgg tests for equality with qtdeClicksOpen: with power 3, 9
    // of 10 hits would otherwise become 12 and miss it. The golden stage counts on without a cap.
    if (!faseGolden && qtdeClicks > qtdeClicksOpen) qtdeClicks = qtdeClicksOpen;
  } else if (numMovimento == 2) {
    jump = true;
    movendoEsquerda = true;
    qtdeMovs = 0;
  }
  if (faseGolden) GoldenHit();
  RefreshLabelClicks(true);
}

// One tick of the swing. Its length is measured by qtdeMovs, the number of ticks on which the
// angle is exactly 0: at speed 5 it climbs to 25, turns, and comes back through 0.
void BigEgg::MovimentaEgg() {
  if (!moveEgg) return;
  ChangeEggImage();
  float s = velocityDouble ? velocidade * kDoubleSpeed : velocidade;
  if (movendoEsquerda) {
    angle += s;
    if (angle > kSwingLimit) movendoEsquerda = false;
  } else {
    angle -= s;
    if (angle < -kSwingLimit) movendoEsquerda = true;
  }
  if (angle == 0) qtdeMovs += 1;
  if (qtdeMovs <= 2) return;
  // The first hit stops at the third zero and later ones at the fourth. The last hit swings on to
  // the seventh, then stores the opening time once, since horaOpenEgg must still be 0.
  if (qtdeClicks == 1 || (qtdeClicks >= 2 && qtdeClicks < qtdeClicksOpen && qtdeMovs > 3)) {
    moveEgg = false;
    if (itemBreakerClass) itemBreakerClass->SetLayerDefault();
  } else if (qtdeClicks == qtdeClicksOpen && qtdeMovs > 6 && horaOpenEgg == 0) {
    horaOpenEgg = Clock();
  }
}

// Runs during a jump with a doubled step and a narrower limit. It counts nothing, because
// EggMovements decides when the jump ends.
void BigEgg::MovimentaEggJump() {
  if (!moveEgg) return;
  float s = velocityDouble ? velocidade * kDoubleSpeed : velocidade;
  if (movendoEsquerda) {
    angle += 2 * s;
    if (angle > kJumpRockLimit) movendoEsquerda = false;
  } else {
    angle -= 2 * s;
    if (angle < -kJumpRockLimit) movendoEsquerda = true;
  }
}

// Gives the smallest whole number of hits that shows crack k. With 10 hits to open, crack 1 needs
// 1.67 and so 2 hits, and crack 5 needs 8.33 and so 9. The limit is computed in float just as in
// ChangeEggImage, so the two agree.
int BigEgg::CrackThreshold(int qtdeClicksOpen, int k) {
  const float t = static_cast<float>(qtdeClicksOpen) / 6.0f;
  const float limit = static_cast<float>(k) * t;
  int c = 0;
  while (static_cast<float>(c) < limit) ++c;
  return c;
}

void BigEgg::ChangeEggImage() {
  if (faseGolden) return;
  const float t = static_cast<float>(qtdeClicksOpen) / 6.0f;
  const float hits = static_cast<float>(qtdeClicks);
  auto cracks = Cracks();
  // Each crack is tested on its own, so a strong hit can show several at once: at 20 hits to open,
  // 7 hits show cracks 1 and 2 (3.33 and 6.67). Nothing is hidden here; OcultaRachados does that.
  for (int k = 5; k >= 1; --k) {
    engine::GameObject* crack = cracks[static_cast<size_t>(k - 1)];
    if (crack && !crack->activeSelf() && hits >= static_cast<float>(k) * t) crack->setActive(true);
  }
}

void BigEgg::OcultaRachados() {
  for (auto* crack : Cracks())
    if (crack) crack->setActive(false);
  for (auto* crack : GoldenCracks())
    if (crack) crack->setActive(false);
}

void BigEgg::ActiveAllStars(bool active) {
  for (auto* star : Stars())
    if (star) star->setActive(active);
}

void BigEgg::ShowStar(bool show) {
  ActiveAllStars(true);
  for (auto* star : Stars()) SetLayer(star, show ? "Star" : "Default");
  if (!show) ActiveAllStars(false);
  // horaStar doubles as a flag: 0 means that no star is on show, which CheckEggClick and
  // ShowStarRandom test.
  horaStar = show ? Clock() : 0;
}

void BigEgg::ShowStarRandom() {
  if (horaStar != 0) return;
  ActiveAllStars(true);
  int picked = random().range(1, 7);
  PositionStars();
  // The stars are numbered 1 to 6 in the draw, hence the minus one for the index.
  SetLayer(Stars()[static_cast<size_t>(picked - 1)], "Star");
  horaStar = Clock();
}

void BigEgg::ShowStars(bool enable) {
  ActiveAllStars(true);
  if (enable) PositionStars();
  const char* layer = enable ? "Star" : "Default";
  for (auto* star : findAllWithTag("Star")) SetLayer(star, layer);
  if (animalClass && animalClass->EhEspecial())
    for (auto* star : findAllWithTag("StarRed")) SetLayer(star, layer);
}

void BigEgg::PositionStars() {
  // One x offset per star, in the order of Stars(), so the two must keep the same length and
  // order.
  const float offsets[] = {-1.08f, 1.942f, -1.281f, -2.12f, 1.53f, 1.48f};
  float x = transform().position().x;
  auto stars = Stars();
  for (size_t i = 0; i < stars.size(); ++i) SetX(stars[i], x + offsets[i]);
}

void BigEgg::PlaySound(int index) {
  // A bad index or an empty slot is silent, so callers need not check which clips are set.
  if (testando || index < 0 || index >= static_cast<int>(sons.size()) || !sons[index]) return;
  sons[index]->play();
}

void BigEgg::PlaySound(int index, float position) {
  if (testando || index < 0 || index >= static_cast<int>(sons.size()) || !sons[index]) return;
  // Setting the position restarts the clip from there.
  sons[index]->setTime(position);
}

}  // namespace game
