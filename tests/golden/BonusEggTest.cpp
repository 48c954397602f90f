// Bonus eggs earned in the videos scene, played through the real play scene.
#include <string>

#include "game/creatures/Animal.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// Enters play with a bonus egg due and notes the coin and gem totals before it opens, so that
// tests compare gains and not absolute sums.
class BonusEgg : public testing::Test {
 protected:
  void Enter(int videos, int stage) {
    // The preferences are set after this first step and before enter(), so that the play scene
    // finds them when it starts.
    g.step();
    g.prefs().setInt("STAGE", stage);
    g.prefs().setInt("VIDEOEGG", videos);
    g.prefs().setInt("VIDEOSWATCHED", videos);
    // A stage left half-way with coins of its own already earned.
    g.prefs().setInt("QTDCOINSGAMEPLAY", 7);
    p.enter();
    // A failed ASSERT leaves only the function it stands in, so each caller has to look for it
    // before going on.
    if (HasFatalFailure()) return;
    e = p.egg();
    ASSERT_TRUE(e->stageBonus);
    coins = g.prefs().getInt("TOTALCOINS", 0);
    gems = g.prefs().getInt("TOTALGEMS", 0);
  }
  // After the reveal: the bonus keys, the stage's own coins untouched, and the way to "Videos".
  void ExpectRevealedAndBackToVideos(int videos, int stage) {
    // The reveal moves the count to LASTVIDEOEGG and erases VIDEOEGG; both are checked before
    // moveOn() leaves the scene.
    EXPECT_EQ(g.prefs().getInt("LASTVIDEOEGG"), videos);
    EXPECT_FALSE(g.prefs().has("VIDEOEGG"));
    EXPECT_FALSE(g.prefs().has("GameplaySaves"));
    p.moveOn();
    if (HasFatalFailure()) return;
    EXPECT_EQ(g.world().sceneName(), "Videos");
    EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), 7) << "the bonus egg's coins are not the stage's";
    EXPECT_EQ(g.prefs().getInt("STAGE"), stage);
  }
  // Declared before p, which is built from it: members are constructed in this order and destroyed
  // in reverse.
  TestGame g;
  StagePlayer p{g};
  game::BigEgg* e = nullptr;
  int coins = 0, gems = 0;
};

// One row: the videos watched, then the difficulty, the hits to open and the coins expected for
// them. 15 videos, for example, give a medium egg that takes 15 hits and pays 2 coins.
struct BonusCase {
  int videos;
  game::Eggs difficulty;
  int hits, pays;
};

class NonGoldenBonusEgg : public BonusEgg, public testing::WithParamInterface<BonusCase> {};

TEST_P(NonGoldenBonusEgg, HoldsACreatureOfTheListItsVideosEarn) {
  const BonusCase& c = GetParam();
  Enter(c.videos, 4);
  if (HasFatalFailure()) return;
  auto* animal = e->animalClass;
  const std::string drawn = animal->animalChoosed;
  ASSERT_FALSE(drawn.empty()) << "a bonus egg holds a real creature";
  EXPECT_EQ(animal->difficultEgg, c.difficulty) << drawn;
  EXPECT_FALSE(e->faseGolden);
  EXPECT_EQ(e->qtdeClicksOpen, c.hits);
  EXPECT_EQ(e->qtdeCoinsEgg, c.pays);
  EXPECT_EQ(e->typeEgg, animal->typeEgg) << "the egg's habitat is its creature's";
  EXPECT_TRUE(g.find("NumberClicksEgg1")) << "the remaining hits show";
  EXPECT_FALSE(g.find("Egg01"));
  EXPECT_FALSE(g.find("GameLevels"));
  EXPECT_EQ(e->power, 2) << "the hammer comes as on ordinary stages";

  p.openEgg();
  if (HasFatalFailure()) return;
  p.reveal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(p.revealed, drawn);
  // The creature's own name is the preference key that the reveal sets.
  EXPECT_EQ(g.prefs().getString(drawn), "true");
  EXPECT_EQ(g.prefs().getInt("VIDEOSWATCHED"), c.videos) << "only the hundredth resets the count";
  ExpectRevealedAndBackToVideos(c.videos, 4);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), coins + c.pays);
}

// The count makes each test name, and GoogleTest needs those to be unique, so two rows must not
// share a count. 30 and 50 videos earn the same kind of egg.
INSTANTIATE_TEST_SUITE_P(
    Counts, NonGoldenBonusEgg,
    testing::Values(BonusCase{5, game::Eggs::common, 10, 1}, BonusCase{15, game::Eggs::medium, 15, 2},
                    BonusCase{30, game::Eggs::rare, 20, 3}, BonusCase{50, game::Eggs::rare, 20, 3}),
    [](const testing::TestParamInfo<BonusCase>& i) { return "Videos" + std::to_string(i.param.videos); });

TEST_F(BonusEgg, TheHundredVideoEggIsGoldenOnAnyStage) {
  // Stage 7 is not golden by its number, so the gold comes from the hundred videos alone.
  Enter(100, 7);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(e->faseGolden);
  EXPECT_EQ(e->numeroFase, 7);
  EXPECT_EQ(e->qtdeClicksGoldenTotal, 100);
  EXPECT_TRUE(e->animalClass->EhEspecial());
  EXPECT_EQ(e->power, 1);
  // All three digits of the countdown show, although the stage has one.
  for (int k = 1; k <= 3; ++k) {
    auto* d = g.findAny("StageNumber" + std::to_string(k));
    EXPECT_EQ(d->getComponent<engine::SpriteRenderer>()->sortingLayer, "LabelsStage") << k;
  }
  // Digits are numbered from the ones upwards, so the third holds the leading 1 of 100.
  EXPECT_EQ(g.findAny("StageNumber3")->getComponent<game::StageNumbers>()->numeroEscolhido, 1);

  // Hitting the stage's own number is no end of the shower: only the hundredth hit is.
  e->qtdeClicks = 6;
  p.strike();
  if (HasFatalFailure()) return;
  g.step(2);
  EXPECT_TRUE(g.find("SpawnLeaves")) << "the leaves go on past hit 7";
  // Skips 92 swings, from 7 to 99, so that the next strike is the hundredth.
  e->qtdeClicks = 99;
  p.strike();
  if (HasFatalFailure()) return;
  g.step(2);
  EXPECT_FALSE(g.find("SpawnLeaves"));
  // The egg's change to the "Default" layer marks the end of the opening. The video count is back
  // at 0 by then, before the reveal.
  ASSERT_TRUE(p.stepUntil([&] { return p.eggLayer() == "Default"; }, 1200));
  EXPECT_EQ(g.prefs().getInt("VIDEOSWATCHED"), 0);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 7) << "a bonus egg on an ordinary stage raises no stage";
  p.reveal();
  if (HasFatalFailure()) return;
  ExpectRevealedAndBackToVideos(100, 7);
  // A golden egg pays 10 coins and a gem, where the ordinary bonus eggs above pay 1 to 3 coins.
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), coins + 10);
  EXPECT_EQ(g.prefs().getInt("TOTALGEMS"), gems + 1);
}

}  // namespace
