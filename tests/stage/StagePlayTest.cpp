/*
 * Plays stages of the real play scene through StagePlayer and checks the egg row, the stored
 * values, the coins and the stage panel on the way. A test steps a new TestGame once, enters or
 * loads the scene, and then alternates player actions with checks on the BigEgg object and the
 * stored values. The helpers make fatal assertions of their own, which end only the helper, so
 * tests ask HasFatalFailure before going on. Loading the scene replaces its objects, so p.egg()
 * must be called again after each load.
 */
#include <algorithm>
#include <set>

#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// One opened egg of the stage. The list of these gives the expected creature counts and coin
// totals, so the test holds whatever creatures are drawn.
struct Reveal {
  std::string egg, animal;
  int coins = 0;
};

TEST(StagePlay, FreshInstallPlaysStageOneToThePanelAndPlayLoadsStageTwo) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  auto& prefs = g.prefs();
  EXPECT_EQ(prefs.getInt("STAGE"), 1);
  EXPECT_EQ(e->numeroFase, 1);
  EXPECT_EQ(e->power, 2) << "the rubber hammer arrives half a second in";
  ASSERT_NE(e->smallEgg, nullptr);
  EXPECT_EQ(p.small(e->smallEgg->name)->difficultEgg, game::Eggs::common);
  const std::set<std::string> commons = {"Egg01", "Egg03", "Egg04", "Egg05", "Egg08", "Egg10"};
  EXPECT_TRUE(commons.count(e->smallEgg->name)) << e->smallEgg->name;

  std::vector<Reveal> reveals;
  int coinsBefore = prefs.getInt("TOTALCOINS");
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE("egg " + std::to_string(i));
    ASSERT_EQ(e->numEggOpening, i);
    EXPECT_EQ(e->qtdeClicksOpen, 6) << "every egg of stage 1 opens after 6 counted hits";
    // Name and coins are read before the egg opens, because smallEgg moves on to the next egg
    // later in the loop.
    Reveal r{e->smallEgg->name, "", e->qtdeCoinsEgg};
    // Checking both branches proves that "Egg09" comes sixth and at no other turn.
    if (i == 6) {
      EXPECT_EQ(r.egg, "Egg09");
    } else {
      EXPECT_NE(r.egg, "Egg09");
    }
    p.openEgg();
    if (HasFatalFailure()) return;
    p.reveal();
    if (HasFatalFailure()) return;
    r.animal = p.revealed;
    EXPECT_EQ(prefs.getString(r.animal), "true");
    // The same creature may come out of several eggs. The current one is not in the list yet, so
    // two earlier finds of it make 1 + 2 = 3.
    EXPECT_EQ(prefs.getInt("QTD" + r.animal),
              1 + static_cast<int>(std::count_if(reveals.begin(), reveals.end(),
                                                 [&](const Reveal& x) { return x.animal == r.animal; })));
    EXPECT_EQ(prefs.getInt("TOTALZBT"), i);
    // The stage is raised at the tenth reveal itself, before its coins land and before the panel
    // shows.
    if (i < 10) {
      EXPECT_EQ(prefs.getString("GameplaySaves"), "true");
      EXPECT_EQ(prefs.getInt("STAGE"), 1);
    } else {
      EXPECT_FALSE(prefs.has("GameplaySaves")) << "the tenth reveal deletes the saved row";
      EXPECT_EQ(prefs.getInt("STAGE"), 2);
    }
    // This must come before moveOn, which lets the coins of this egg land, so the sum below has to
    // include them.
    reveals.push_back(r);
    p.moveOn();
    if (HasFatalFailure()) return;
    int paid = 0;
    for (auto& x : reveals) paid += x.coins;
    EXPECT_EQ(prefs.getInt("TOTALCOINS"), coinsBefore + paid) << "coins are counted when they land";
  }
  EXPECT_TRUE(e->PanelVisible());
  // Each egg needs 6 counted hits and a strike counts for power 2, so 6 / 2 = 3 strikes for each
  // of 10 eggs.
  EXPECT_EQ(p.strikes, 30) << "three strikes of the rubber hammer open each egg";
  // Stage 1 pays one coin per common egg, two per medium and three for the rare "Egg09".
  int paid = 0;
  for (auto& x : reveals) paid += x.coins;
  EXPECT_EQ(paid, 6 * 1 + 3 * 2 + 3);
  EXPECT_EQ(prefs.getInt("TOTALCOINS"), coinsBefore + paid);
  EXPECT_FALSE(prefs.has("QTDCOINSGAMEPLAY")) << "the stage panel forgets the stage's coins";

  // The panel shows the cleared stage and Play loads the next one.
  auto* digit = g.findAny("StageNumber1")->getComponent<game::StageNumbers>();
  EXPECT_EQ(digit->numeroEscolhido, 1);
  EXPECT_EQ(g.findAny("StageNumber1")->getComponent<engine::SpriteRenderer>()->sortingLayer, "LabelsStage");
  // The panel digit still says 1 while numeroFase is already 2: the number is drawn first and then
  // raised.
  EXPECT_EQ(e->numeroFase, 2);
  p.pressPlay();
  if (HasFatalFailure()) return;
  EXPECT_EQ(p.egg()->numeroFase, 2);
  EXPECT_EQ(p.egg()->qtdeClicksOpen, p.small(p.egg()->smallEgg->name)->qtdeClicksOpen);
}

TEST(StagePlay, PlayWaitsForThePanelTimeAndKeepsTrying) {
  TestGame g;
  g.step();
  g.prefs().setInt("STAGE", 3);
  StagePlayer p(g);
  auto* gm = game::GameManager::instance();
  // Must be set before the load: the scene reads the flag as it starts and clears it.
  gm->showPanel = true;  // back from the album: the scene opens on its stage panel
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = p.egg();
  EXPECT_FALSE(gm->showPanel);
  ASSERT_TRUE(e->PanelVisible());
  EXPECT_EQ(g.findAny("StageNumber1")->getComponent<game::StageNumbers>()->numeroEscolhido, 2)
      << "the panel shows the stage before the stored one";
  // A reloaded scene has a new BigEgg with another id, so a changed id is the sign that Play took
  // effect.
  const uint64_t first = g.findAny("BigEgg")->id();
  // The request is set once and stays set while the panel's waiting time runs, so no second press
  // is needed.
  e->restart = true;
  g.step(30);
  EXPECT_EQ(g.findAny("BigEgg")->id(), first) << "Play before tempoPanelFase must wait";
  EXPECT_TRUE(e->restart);
  ASSERT_TRUE(p.stepUntil([&] { return g.findAny("BigEgg")->id() != first; }, 200))
      << "Play never took effect";
  EXPECT_EQ(p.egg()->numeroFase, 3);
}

TEST(StagePlay, LeavingMidStageRestoresTheRowWithItsSmallCreatures) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  if (HasFatalFailure()) return;
  // Both lists share an index: opened[i] is the egg that held animals[i]. The egg's name is taken
  // before playEgg, which moves on to the next egg.
  std::vector<std::string> opened, animals;
  for (int i = 0; i < 3; ++i) {
    opened.push_back(p.egg()->smallEgg->name);
    p.playEgg();
    if (HasFatalFailure()) return;
    animals.push_back(p.revealed);
  }
  // Two counted hits on the fourth egg, then home.
  p.strike();
  // With power 2, two strikes make at most 4 of the 6 hits, so the fourth egg stays closed.
  p.strike();
  if (HasFatalFailure()) return;
  p.egg()->ExitHome();
  g.step();
  ASSERT_EQ(g.world().sceneName(), "Splash");

  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  EXPECT_EQ(e->eggsOpened, 3);
  EXPECT_EQ(e->numEggOpening, 4);
  // Hits on an unfinished egg are not kept. The count starts again at 0, while the numbering goes
  // on from the 3 opened eggs to 4.
  EXPECT_EQ(e->qtdeClicks, 0);
  EXPECT_EQ(e->qtdeClicksOpen, 6);
  ASSERT_NE(e->smallEgg, nullptr);
  // The egg in play is drawn anew from the unopened ones, so it need not be the one that was
  // struck before leaving.
  for (auto& name : opened) EXPECT_NE(e->smallEgg->name, name);
  EXPECT_NE(e->smallEgg->name, "Egg09") << "on stage 1 the rare egg is the sixth";
  auto copies = g.world().findAllWithTag("ZibbetSmallParte");
  ASSERT_EQ(copies.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    auto* egg = g.findAny(opened[i]);
    EXPECT_EQ(egg->getComponent<engine::SpriteRenderer>()->sortingLayer, "Default");
    EXPECT_TRUE(p.small(opened[i])->opened);
    auto* copy = p.small(opened[i])->zibbetSmall;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getComponent<game::Animal>()->animalChoosed, animals[i]);
    EXPECT_EQ(copy->transform.position().x, egg->transform.position().x);
    EXPECT_EQ(copy->transform.position().y, egg->transform.position().y);
    EXPECT_EQ(copy->parent()->name, "Animals");
    EXPECT_EQ(copy->getComponent<engine::SpriteRenderer>()->sortingLayer, "ZibbetSmall");
  }
  EXPECT_TRUE(e->hammerVisible) << "the hammer comes again half a second in";
  // The restored stage plays on to its end with "Egg09" sixth.
  for (int i = 4; i <= 10; ++i) {
    // The turn number continues from the restored count, so the sixth turn is the third egg played
    // after coming back.
    if (i == 6) {
      EXPECT_EQ(p.egg()->smallEgg->name, "Egg09");
    }
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(p.egg()->PanelVisible());
  EXPECT_EQ(g.prefs().getInt("STAGE"), 2);
}

TEST(StagePlay, RevealTapsWaitForTheSilhouetteTheVoiceAndTheCoins) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  p.enter();
  p.openEgg();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  auto* copy = p.small(e->smallEgg->name)->zibbetSmall;
  ASSERT_NE(copy, nullptr) << "the burst leaves a small copy in the played egg's place";
  EXPECT_EQ(copy->getComponent<engine::SpriteRenderer>()->color, engine::Color::rgba8(0, 0, 0, 255))
      << "the newest copy starts as a silhouette";
  EXPECT_FALSE(g.find("ItemBreaker"));
  // 0.9 s after the burst a tap does nothing.
  ASSERT_TRUE(p.stepUntil([&] { return g.world().time() - e->horaEfeito >= 0.9; }, 100));
  g.press("BigEgg");
  // Still being black shows that the early tap was ignored.
  EXPECT_TRUE(e->isBlack);
  p.reveal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.findAny("Effect")->getComponent<engine::SpriteRenderer>()->sortingLayer, "Effect");
  EXPECT_EQ(e->animalClass->gameObject().getComponent<engine::SpriteRenderer>()->sortingLayer, "Zibbet");
  // While the coins fly, taps do nothing.
  ASSERT_TRUE(game::GameManager::instance()->flyingCoins);
  g.step(10);
  g.press("BigEgg");
  // horaEfeito holds the time of the burst, and a value above 0 here means that the tap did not
  // end the reveal.
  EXPECT_GT(e->horaEfeito, 0);
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.findAny("Effect")->getComponent<engine::SpriteRenderer>()->sortingLayer, "Default");
  EXPECT_EQ(p.eggLayer(), "Egg");
  EXPECT_EQ(e->numMovimento, -1);
  EXPECT_EQ(e->numEggOpening, 2);
  // The next burst gives the previous copy its colours.
  p.openEgg();
  if (HasFatalFailure()) return;
  // The pointer taken after the first burst is still good here, since the copy stays in the scene
  // for the rest of the stage.
  EXPECT_EQ(copy->getComponent<engine::SpriteRenderer>()->color, engine::Color::rgba8(255, 255, 255, 255));
}

TEST(StagePlay, DoubleSpeedStartsAfterASecondAtRestWithItsNotice) {
  TestGame g;
  g.step();
  StagePlayer p(g);
  ASSERT_TRUE(g.load("Gameplay"));
  EXPECT_FALSE(p.egg()->velocityDouble);
  // No strike is made before this, so the egg is at rest from the load on.
  ASSERT_TRUE(p.stepUntil([&] { return p.egg()->velocityDouble; }, 120));
  g.step();
  auto* notice = g.find("TextDoubleVelocity");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(g.find("NumberClicksEgg")) << "the notice hides the remaining-hits label";
  // The notice may leave by being destroyed or by being hidden, and either one ends the wait.
  ASSERT_TRUE(p.stepUntil([&] { return !g.world().alive(notice) || !g.find("TextDoubleVelocity"); }, 600));
  EXPECT_TRUE(g.find("NumberClicksEgg")) << "and shows it again when it leaves";
}

}  // namespace
