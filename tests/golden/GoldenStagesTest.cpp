// Golden stages through the real play scene: their layout by stage number, the countdown and
// its leaf shower, the stage number they raise, and the coins panel at their end.
#include <string>

#include "game/currency/PanelCoinsGameplay.h"
#include "game/effects/Leaves.h"
#include "game/effects/Spawner.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// The number held by digit k, counted from the ones upwards; -1 means that the digit shows
// nothing.
int Digit(TestGame& g, int k) {
  return g.findAny("StageNumber" + std::to_string(k))->getComponent<game::StageNumbers>()->numeroEscolhido;
}

// The number on the four stage digits that are in use (on "LabelsStage").
int ShownNumber(TestGame& g) {
  // Adds the digits by place: 110 is 0 * 1 + 1 * 10 + 1 * 100. A blank digit or one on another
  // layer adds nothing, but scale still grows, so the digits after it keep their place value.
  int n = 0, scale = 1;
  for (int k = 1; k <= 4; ++k) {
    auto* o = g.findAny("StageNumber" + std::to_string(k));
    if (o->getComponent<engine::SpriteRenderer>()->sortingLayer == "LabelsStage" && Digit(g, k) >= 0)
      n += Digit(g, k) * scale;
    scale *= 10;
  }
  return n;
}

// Leaves are counted as children of this object, so the difference of two counts is the net gain
// between them.
int Folhas(TestGame& g) { return static_cast<int>(g.findAny("Folhas")->childCount()); }

TEST(GoldenLayout, ByStageNumber) {
  // real is set only where a countdown of 100 replaces the stage number: stage 20 has numeroFase
  // 100 and real 20. From stage 100 on the total is the stage number itself and real is 0. e1 to
  // e5 are five sixths down to one sixth of the total, cut to whole numbers: 110 gives 91, 73, 55,
  // 36 and 18.
  struct Case {
    int stage, numeroFase, real;
    bool golden;
    float e1, e2, e3, e4, e5;
  };
  const Case cases[] = {
      {10, 100, 10, true, 83, 66, 50, 33, 16}, {20, 100, 20, true, 83, 66, 50, 33, 16},
      {90, 100, 90, true, 83, 66, 50, 33, 16}, {100, 100, 0, true, 83, 66, 50, 33, 16},
      {110, 110, 0, true, 91, 73, 55, 36, 18}, {250, 250, 0, true, 208, 166, 125, 83, 41},
      {9, 9, 0, false, 0, 0, 0, 0, 0},         {101, 101, 0, false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // A new game for each row, so that a NumeroFaseReal saved by one stage cannot satisfy the
    // check of the next.
    TestGame g;
    g.step();
    g.prefs().setInt("STAGE", c.stage);
    StagePlayer p(g);
    p.enter();
    if (HasFatalFailure()) return;
    auto* e = p.egg();
    EXPECT_EQ(e->faseGolden, c.golden);
    EXPECT_EQ(e->numeroFase, c.numeroFase);
    EXPECT_EQ(e->numeroFaseReal, c.real);
    // The key exists only with a real number to keep, so golden stages from 100 on do not have it
    // either.
    EXPECT_EQ(g.prefs().has("NumeroFaseReal"), c.real > 0);
    EXPECT_EQ(g.find("SpawnLeaves") != nullptr, c.golden);
    EXPECT_EQ(g.find("Object Collector Top") == nullptr, c.golden) << "collectors off on golden stages";
    // The rest holds for golden stages only; the zeros in the ordinary rows are not compared.
    if (!c.golden) continue;
    EXPECT_EQ(e->qtdeClicksGoldenTotal, static_cast<float>(c.numeroFase));
    EXPECT_EQ(e->qtdeClicksGoldenEtapa1, c.e1);
    EXPECT_EQ(e->qtdeClicksGoldenEtapa2, c.e2);
    EXPECT_EQ(e->qtdeClicksGoldenEtapa3, c.e3);
    EXPECT_EQ(e->qtdeClicksGoldenEtapa4, c.e4);
    EXPECT_EQ(e->qtdeClicksGoldenEtapa5, c.e5);
    EXPECT_EQ(ShownNumber(g), c.numeroFase) << "the countdown starts at the total";
    // This stays at 100 even for stages 110 and 250, whose hits are counted against
    // qtdeClicksGoldenTotal.
    EXPECT_EQ(e->qtdeClicksOpen, 100);
    EXPECT_EQ(e->qtdeCoinsEgg, 10);
    EXPECT_EQ(e->qtdGemsEgg, 1);
    EXPECT_TRUE(e->animalClass->EhEspecial());
    EXPECT_FALSE(g.find("Egg01"));
  }
}

TEST(GoldenLayout, AStageStartedOnItsPanelIsNeverGolden) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 30);
  // Stage 30 would be golden if play began directly. The flag is set before the load so that the
  // scene opens on its panel.
  game::GameManager::instance()->showPanel = true;
  ASSERT_TRUE(g.load("Gameplay"));
  g.step(3);
  auto* e = g.findAny("BigEgg")->getComponent<game::BigEgg>();
  EXPECT_FALSE(e->faseGolden);
  EXPECT_EQ(e->numeroFaseReal, 0);
  EXPECT_FALSE(g.prefs().has("NumeroFaseReal"));
  EXPECT_TRUE(e->PanelVisible());
  EXPECT_EQ(g.prefs().getInt("STAGE"), 30);
}

// The countdown drives the leaves: the particle rate and the spawner's interval step up at the
// thresholds, and the shower stops with the last hit.
TEST(GoldenLeaves, FallFasterStepByStepAndStopAfterTheLastHit) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 40);
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  auto* spawn = g.find("SpawnLeaves");
  ASSERT_NE(spawn, nullptr);
  auto* leaves = spawn->getComponent<game::Leaves>();
  auto* spawner = spawn->getComponent<game::Spawner>();
  auto* particles = g.findAny("ParticlesLeaves")->getComponent<engine::ParticleSystem>();

  auto leavesInASecond = [&] {
    int before = Folhas(g);
    g.advance(1.0);
    return Folhas(g) - before;
  };
  // An interval of 0.5 s means about two leaves in a second; 1 to 3 allows for where in the
  // interval the second begins.
  const int slow = leavesInASecond();
  EXPECT_FLOAT_EQ(spawner->tempoFolha, 0.5f);
  EXPECT_GE(slow, 1);
  EXPECT_LE(slow, 3);

  // Hits straight on the count: the steps begin as the countdown reaches 84, 67, 50, 34 and 17.
  struct Step {
    int countdown;
    float etapa, interval;
    int level;
  };
  // In hits made, the steps come at 16, 33, 50, 66 and 83, the five thresholds of a 100-hit stage
  // taken from etapa5 to etapa1. The first row, at 15 hits, is the last count before any change.
  // The final step keeps the interval of 0.05 s and raises only the level, from 5 to 10.
  const Step steps[] = {{85, 1, 0.5f, 1},  {84, 2, 0.35f, 2}, {67, 3, 0.25f, 3},
                        {50, 4, 0.15f, 4}, {34, 5, 0.05f, 5}, {17, 6, 0.05f, 10}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.countdown);
    // GoldenHit() does not count the hit itself, so the count is brought up to date first. For a
    // countdown of 85 it goes from 14 to 15 hits, and 100 - 15 leaves 85.
    e->qtdeClicks = 100 - s.countdown - 1;
    e->qtdeClicks += 1;
    e->GoldenHit();
    g.step(2);
    EXPECT_EQ(ShownNumber(g), s.countdown);
    EXPECT_EQ(e->etapaFolhas, s.etapa);
    EXPECT_FLOAT_EQ(spawner->tempoFolha, s.interval);
    EXPECT_EQ(leaves->levelLeaves, s.level);
    if (s.level > 1) {
      EXPECT_FLOAT_EQ(particles->emissionRate, static_cast<float>(s.level));
    }
  }
  const int fast = leavesInASecond();
  // The interval is now a tenth of the first one, so three times the slow count is a loose bound
  // that small shifts in timing do not break.
  EXPECT_GT(fast, 3 * slow) << "slow " << slow << " fast " << fast;
  EXPECT_LE(fast, 61) << "at most one leaf per fixed tick";

  // All 100 hits are made, which brings the countdown to 0.
  e->qtdeClicks = 100;
  e->GoldenHit();
  g.step(2);
  EXPECT_FALSE(spawn->activeSelf()) << "the leaves object hides after the last hit";
  // Taken after the two steps, so that a leaf born in the last moments of the shower is not
  // mistaken for a new one.
  const int after = Folhas(g);
  g.advance(1.0);
  EXPECT_EQ(Folhas(g), after) << "no new leaves after the last hit";
  EXPECT_EQ(Digit(g, 1), -1) << "a countdown of 0 shows nothing";
}

// Stage 110 counts down from 110; "STAGE" stays 110 through the opening and the reveal and
// becomes 111 only when the stage panel shows it.
TEST(GoldenStage, AboveAHundredRaisesTheStageOnlyWithThePanel) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 110);
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_TRUE(e->faseGolden);
  // One to five sixths of 110, cut to whole numbers: the thresholds of the layout test in rising
  // order.
  const int cracksAt[] = {18, 36, 55, 73, 91};
  for (int hit = 1; hit <= 110; ++hit) {
    // Every hit is a real swing here, with no jump in the count, so each one must lower the
    // countdown by exactly one.
    p.strike();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ShownNumber(g), 110 - hit);
    for (int k = 1; k <= 5; ++k) {
      if (hit == cracksAt[k - 1]) continue;  // it shows while the swing for it runs
      // After hit 40, for example, cracks 1 and 2 show and cracks 3 to 5 do not.
      ASSERT_EQ(g.findAny("RachadoGolden" + std::to_string(k))->activeSelf(), hit > cracksAt[k - 1])
          << "hit " << hit << " crack " << k;
    }
  }
  ASSERT_TRUE(p.stepUntil([&] { return p.eggLayer() == "Default"; }, 1200));
  EXPECT_EQ(g.prefs().getInt("STAGE"), 110) << "the opening raises nothing from stage 100 on";
  p.reveal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.prefs().getInt("STAGE"), 110);
  EXPECT_TRUE(g.find("GameGems"));
  p.moveOn();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(e->PanelVisible());
  // The panel shows the stage just finished, although the saved number is already the next one.
  EXPECT_EQ(ShownNumber(g), 110);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 111);
  EXPECT_FALSE(e->faseGolden);
  p.pressPlay();
  if (HasFatalFailure()) return;
  // The egg is looked up again instead of using e, since Play has started the next stage.
  EXPECT_EQ(p.egg()->numeroFase, 111);
  EXPECT_FALSE(p.egg()->faseGolden);
}

// Ends a golden stage below 100 with a chosen answer from the ads, which decides whether the coins
// panel comes before the stage panel.
class GoldenEnd : public testing::Test {
 protected:
  // Plays golden stage `stage` to its last hit and past its reveal, the ad network answering
  // `adsEvent` once the scene has asked for its video.
  void PlayToTheEnd(int stage, const std::string& adsEvent) {
    g.step();
    g.prefs().setInt("STAGE", stage);
    p.enter();
    if (HasFatalFailure()) return;
    Ads(adsEvent);
    if (HasFatalFailure()) return;
    e = p.egg();
    ASSERT_TRUE(e->faseGolden);
    // One short of the total, 99 of 100, so that playEgg() has only the last hit to make.
    e->qtdeClicks = static_cast<int>(e->qtdeClicksGoldenTotal) - 1;
    coins = g.prefs().getInt("TOTALCOINS", 0);
    p.playEgg();
  }
  void Ads(const std::string& event) {
    // The command's own reply is checked, so a refused event fails here and not later as a missing
    // panel.
    ASSERT_TRUE(g.cmd({{"cmd", "ads"}, {"event", event}})["ok"].get<bool>());
  }
  TestGame g;
  StagePlayer p{g};
  game::BigEgg* e = nullptr;
  int coins = 0;
};

TEST_F(GoldenEnd, WithAVideoLoadedTheCoinsPanelComesFirstAndClosesIntoTheStagePanel) {
  PlayToTheEnd(20, "loaded");
  if (HasFatalFailure()) return;
  auto* panel = e->panelCoinsGameplayClass;
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible);
  EXPECT_FALSE(e->PanelVisible());
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), 10);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), coins + 10);
  // Below stage 100 the number is already raised while the stage panel is still hidden, unlike on
  // stage 110.
  EXPECT_EQ(g.prefs().getInt("STAGE"), 21);
  g.advance(1.0);
  EXPECT_FALSE(g.findAny("ButtonCloseCoinsPanel")->activeSelf()) << "hidden for 2.5 s";
  // This makes 3 s in all, past the 2.5 s for which the button is hidden.
  g.advance(2.0);
  ASSERT_TRUE(g.find("ButtonCloseCoinsPanel"));
  g.press("ButtonCloseCoinsPanel");
  g.advance(2.0);
  EXPECT_FALSE(g.findAny("PanelCoinsGameplay")->activeSelf());
  ASSERT_TRUE(e->PanelVisible());
  EXPECT_FALSE(e->faseGolden);
  EXPECT_FALSE(g.find("GameGems")) << "the gem counter goes with the panel";
  EXPECT_EQ(ShownNumber(g), 20) << "the panel shows the real stage";
  EXPECT_EQ(g.prefs().getInt("STAGE"), 21);
  // The stage's own coins, 10 while the coins panel was up, are erased by the time the stage panel
  // shows.
  EXPECT_FALSE(g.prefs().has("QTDCOINSGAMEPLAY"));
}

TEST_F(GoldenEnd, WithNoFillTheStagePanelComesAtOnce) {
  PlayToTheEnd(50, "failload");
  if (HasFatalFailure()) return;
  // The panel pointer may be null when no video was loaded, so it is tested before it is followed.
  EXPECT_FALSE(e->panelCoinsGameplayClass && e->panelCoinsGameplayClass->isVisible);
  ASSERT_TRUE(e->PanelVisible());
  EXPECT_EQ(ShownNumber(g), 50);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 51);
  EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), coins + 10);
}

}  // namespace
