// Stored values as an altered store may hold them: every case starts a playable stage and
// loses nothing else.
#include <climits>

#include "game/stage/Background.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// The ten eggs of the row in order. Cases use the index, so i == 8 means "Egg09".
const char* const kEggs[] = {"Egg01", "Egg02", "Egg03", "Egg04", "Egg05",
                             "Egg06", "Egg07", "Egg08", "Egg09", "Egg10"};

// Writes altered values before the scene loads, then checks that the stage can be played and that
// the player's collection is intact.
class StoredValues : public testing::Test {
 protected:
  void SetUp() override {
    g.step();
    Collected();
  }
  // What a player has collected before, and must keep.
  void Collected() {
    // The values are known and not zero, so a reset of the store would show in
    // ExpectNothingElseLost.
    g.prefs().setInt("TOTALCOINS", 42);
    g.prefs().setString("lion-0001-L", "true");
    g.prefs().setInt("QTDlion-0001-L", 3);
  }
  void ExpectNothingElseLost() {
    EXPECT_EQ(g.prefs().getInt("TOTALCOINS"), 42);
    EXPECT_EQ(g.prefs().getString("lion-0001-L"), "true");
    EXPECT_EQ(g.prefs().getInt("QTDlion-0001-L"), 3);
  }
  // The stage is playable: its first egg opens and reveals a creature of the catalogue.
  void ExpectPlayable() {
    auto* e = p.egg();
    // A fatal failure ends only this function, so a caller with more work to do has to ask
    // HasFatalFailure afterwards.
    ASSERT_FALSE(e->PanelVisible());
    ASSERT_NE(e->smallEgg, nullptr);
    p.openEgg();
    if (HasFatalFailure()) return;
    p.reveal();
    if (HasFatalFailure()) return;
    // DifficultAnimal gives an empty text for a creature that is not in the catalogue.
    EXPECT_FALSE(e->animalClass->DifficultAnimal().empty()) << "revealed '" << p.revealed << "'";
    p.moveOn();
  }
  // Writes the flag that makes the scene restore a row instead of drawing a new one, then lets the
  // caller write the keys of each egg.
  void SaveRow(const std::function<void(int, const std::string&)>& each) {
    g.prefs().setString("GameplaySaves", "true");
    for (int i = 0; i < 10; ++i) each(i, kEggs[i]);
  }
  TestGame g;
  StagePlayer p{g};
};

TEST_F(StoredValues, StageNumberOutOfRange) {
  struct Case {
    int stored;
    int plays;
  };
  // Zero and negative numbers become stage 1, also in the store, while large positive ones are
  // kept as they are.
  const Case cases[] = {{-5, 1}, {0, 1}, {INT_MIN, 1}, {INT_MAX, INT_MAX}, {123456789, 123456789}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    g.prefs().setInt("STAGE", c.stored);
    // The case before revealed an egg and so saved its row, which this case would otherwise
    // restore.
    if (g.prefs().has("GameplaySaves")) g.prefs().remove("GameplaySaves");
    // Playing the previous case added coins and perhaps creatures, so the collection is set back
    // to its known values.
    Collected();
    p.enter();
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.egg()->numeroFase, c.plays);
    EXPECT_EQ(g.prefs().getInt("STAGE"), c.plays);
    EXPECT_FALSE(p.egg()->faseGolden);
    // Has to come before ExpectPlayable, which earns coins and would change the total.
    ExpectNothingElseLost();
    ExpectPlayable();
    if (HasFatalFailure()) return;
  }
  // A text under a number's key counts as no stage at all, so play starts at 1 and the store is
  // put right.
  g.prefs().setString("STAGE", "seven");
  p.enter();
  EXPECT_EQ(p.egg()->numeroFase, 1);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 1);
}

TEST_F(StoredValues, TheLastStageTheStoreCanHoldEndsWithoutOverflow) {
  // NextStage stays at the largest int, where adding 1 would overflow.
  EXPECT_EQ(game::BigEgg::NextStage(INT_MAX), INT_MAX);
  EXPECT_EQ(game::BigEgg::NextStage(INT_MAX - 1), INT_MAX);
  EXPECT_EQ(game::BigEgg::NextStage(41), 42);
  g.prefs().setInt("STAGE", INT_MAX);
  p.enter();
  if (HasFatalFailure()) return;
  p.playStage();
  if (HasFatalFailure()) return;
  // Only the number on the panel is capped. The store keeps the real stage.
  EXPECT_EQ(g.prefs().getInt("STAGE"), INT_MAX);
  EXPECT_EQ(p.egg()->numeroFase, game::BigEgg::kMaxStageShown) << "the panel caps what it shows";
  EXPECT_EQ(g.findAny("StageNumber4")->getComponent<game::StageNumbers>()->numeroEscolhido, 9);
}

TEST_F(StoredValues, AGoldenStageNearTheLimitLaysOutItsCountdown) {
  g.prefs().setInt("STAGE", 2147483640);
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = p.egg();
  EXPECT_TRUE(e->faseGolden);
  // A float cannot hold this number exactly. Both sides round to the same value, so the comparison
  // still holds.
  EXPECT_EQ(e->qtdeClicksGoldenTotal, 2147483640.0f);
  // The countdown uses the same digit objects as the stage panel, units first: 2147483640 ends in
  // 4 and 0.
  EXPECT_EQ(g.findAny("StageNumber1")->getComponent<game::StageNumbers>()->numeroEscolhido, 0);
  EXPECT_EQ(g.findAny("StageNumber2")->getComponent<game::StageNumbers>()->numeroEscolhido, 4);
  EXPECT_FALSE(g.find("Egg01")) << "the golden stage takes the row away";
}

TEST_F(StoredValues, GarbageInTheSavedRow) {
  g.prefs().setInt("STAGE", 5);
  // The patterns have different periods, so good and bad values mix: odd eggs get an unknown type
  // and creature, and only every third egg has a known difficulty.
  SaveRow([&](int i, const std::string& egg) {
    g.prefs().setString(egg + "Visible", i < 2 ? "false" : (i == 2 ? "maybe" : "true"));
    g.prefs().setString(egg + "Type", i % 2 ? "Lava" : "Sea");
    g.prefs().setString(egg + "Diff", i % 3 == 0 ? "legendary" : (i % 3 == 1 ? "" : "rare"));
    g.prefs().setString(egg + "Animal", i % 2 ? "zzz" : "fish-0001-SW");
  });
  g.prefs().setString("BackgroundSave", "../../etc");
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  EXPECT_EQ(e->eggsOpened, 3) << "\"maybe\" is not \"true\": that egg counts as opened";
  EXPECT_EQ(e->numEggOpening, 4);
  auto* bg = g.world().findWithTag("Background")->getComponent<game::Background>();
  EXPECT_EQ(bg->nameBackground, bg->NameOf(bg->numBackground)) << "an unknown background draws a real one";
  for (int i = 0; i < 10; ++i) {
    auto* small = p.small(kEggs[i]);
    SCOPED_TRACE(kEggs[i]);
    EXPECT_EQ(small->typeEgg, i % 2 ? game::TypeEgg::Grass : game::TypeEgg::Sea)
        << "unknown types leave Grass";
    EXPECT_EQ(small->difficultEgg, i % 3 == 2 ? game::Eggs::rare : game::Eggs::common);
    auto* animal = g.findAny(kEggs[i])->getComponent<game::Animal>();
    EXPECT_FALSE(animal->DifficultAnimal().empty()) << "every egg holds a creature of the catalogue";
    // The egg and its Animal component must name the same creature, also when an unknown one was
    // replaced.
    EXPECT_EQ(small->animalChoosed, animal->animalChoosed);
  }
  // Copies stand for the opened eggs. The second of those was stored with "zzz", so its copy must
  // have been given another creature.
  for (auto* copy : g.world().findAllWithTag("ZibbetSmallParte"))
    EXPECT_NE(copy->getComponent<game::Animal>()->animalChoosed, "zzz");
  ExpectNothingElseLost();
  ExpectPlayable();
}

TEST_F(StoredValues, ASavedRowWithEveryEggOpenedEndsTheStage) {
  g.prefs().setInt("STAGE", 4);
  SaveRow([&](int, const std::string& egg) {
    g.prefs().setString(egg + "Visible", "false");
    g.prefs().setString(egg + "Animal", "cat-0001-L");
  });
  g.prefs().setString("BackgroundSave", "000004-AGL");
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = p.egg();
  EXPECT_TRUE(e->PanelVisible()) << "no egg is left: the stage panel shows";
  EXPECT_FALSE(g.prefs().has("GameplaySaves"))
      << "and the finished row is cleared, so the next stage is fresh";
  // Ending the stage at the start of the scene raises it just as playing it does: 4 is shown and 5
  // is stored.
  EXPECT_EQ(g.prefs().getInt("STAGE"), 5);
  EXPECT_EQ(g.findAny("StageNumber1")->getComponent<game::StageNumbers>()->numeroEscolhido, 4);
  ExpectNothingElseLost();
  // Lets the panel's waiting time pass before Play is asked for.
  g.step(200);
  e->restart = true;
  ASSERT_TRUE(
      p.stepUntil([&] { return p.egg() && p.egg()->numeroFase == 5 && !p.egg()->PanelVisible(); }, 600));
  EXPECT_EQ(p.egg()->eggsOpened, 0);
}

TEST_F(StoredValues, PickingNeverHangsOnAnAlteredRow) {
  // Stage 1 restored with "Egg09" as the only unopened egg at the second pick: no egg passes
  // "any but Egg09", so the unopened one plays.
  g.prefs().setInt("STAGE", 1);
  // Only index 8, "Egg09", is left unopened.
  SaveRow([&](int i, const std::string& egg) {
    g.prefs().setString(egg + "Visible", i == 8 ? "true" : "false");
    g.prefs().setString(egg + "Animal", "dog-0001-L");
  });
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  auto* e = p.egg();
  EXPECT_EQ(e->eggsOpened, 9);
  ASSERT_NE(e->smallEgg, nullptr);
  EXPECT_EQ(e->smallEgg->name, "Egg09");
  // No unopened egg at all: the pick reports it instead of drawing for ever.
  p.small("Egg09")->opened = true;
  // Both ways of picking, from any egg and by difficulty, must return false and not keep drawing.
  EXPECT_FALSE(e->ChooseEggOpen());
  EXPECT_FALSE(e->ChooseEggOpen("rare"));
}

TEST_F(StoredValues, VideoEggValues) {
  struct Case {
    int stored;
    bool bonus;
  };
  // Of these values 5, 50 and 100 start a bonus egg, and 100 makes it a golden one as well. Other
  // numbers are ignored but left in the store.
  const Case cases[] = {{-1, false},      {0, false}, {7, false}, {99, false},
                        {INT_MAX, false}, {5, true},  {50, true}, {100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    g.prefs().setInt("VIDEOEGG", c.stored);
    g.prefs().setInt("STAGE", 3);
    ASSERT_TRUE(g.load("Gameplay"));
    g.step();
    auto* e = p.egg();
    EXPECT_EQ(e->stageBonus, c.bonus);
    // A bonus egg is played alone: the row, the level counter and the progress bar are all gone.
    EXPECT_EQ(g.find("Egg01") != nullptr, !c.bonus);
    EXPECT_EQ(g.find("GameLevels") != nullptr, !c.bonus);
    EXPECT_EQ(g.find("ProgressBar") != nullptr, !c.bonus);
    EXPECT_EQ(e->faseGolden, c.stored == 100);
    EXPECT_EQ(g.prefs().getInt("VIDEOEGG"), c.stored) << "only the reveal of a bonus egg deletes it";
    ExpectNothingElseLost();
  }
  // A number stored as text does not count, though the same 5 as an int starts a bonus egg.
  g.prefs().setString("VIDEOEGG", "5");
  ASSERT_TRUE(g.load("Gameplay"));
  g.step();
  EXPECT_FALSE(p.egg()->stageBonus);
}

TEST_F(StoredValues, ABonusEggIsPlayedAndTheNextTapGoesToTheVideos) {
  g.prefs().setInt("VIDEOEGG", 15);
  g.prefs().setInt("STAGE", 6);
  p.enter();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  ASSERT_TRUE(e->stageBonus);
  p.openEgg();
  if (HasFatalFailure()) return;
  p.reveal();
  if (HasFatalFailure()) return;
  // The reveal moves the value from VIDEOEGG to LASTVIDEOEGG, so the same bonus egg cannot be
  // played twice.
  EXPECT_FALSE(g.prefs().has("VIDEOEGG"));
  EXPECT_EQ(g.prefs().getInt("LASTVIDEOEGG"), 15);
  EXPECT_FALSE(g.prefs().has("GameplaySaves")) << "a bonus egg saves no row";
  EXPECT_TRUE(g.world().findAllWithTag("ZibbetSmallParte").empty()) << "and leaves no small copy";
  p.moveOn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(g.world().sceneName(), "Videos");
  // A bonus egg stands outside the stages, so the stored stage does not move.
  EXPECT_EQ(g.prefs().getInt("STAGE"), 6);
}

}  // namespace
