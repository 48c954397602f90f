// The album visited from the play scene, through the driver's presses: the album returns to the
// stage panel, in the middle of a stage (the capsule menu's album button) as from the panel (its
// album button); in the middle of a stage, Play then resumes the saved row with its coins.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/ads/ButtonVideoGameplay.h"
#include "game/currency/PanelCoinsGameplay.h"
#include "game/menu/MenuZbk.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// Everything the store keeps of the row in progress.
std::map<std::string, std::string> SavedRow(TestGame& g) {
  std::map<std::string, std::string> row;
  for (const auto& [key, value] : g.prefs().all())
    if (key.rfind("Egg", 0) == 0 || key == "GameplaySaves" || key == "BackgroundSave" ||
        key == "HammerVisible" || key == "VelocityDouble")
      row[key] = g.prefs().getString(key);
  return row;
}

class AlbumDuringAStage : public testing::Test {
 protected:
  void SetUp() override { g.step(); }

  // Presses `button`, which fades to the album, then the album's back button once its fade ends.
  void ThroughTheAlbum(const std::string& button) {
    ASSERT_EQ(g.press(button), button);
    ASSERT_TRUE(p.stepUntil([&] { return g.world().sceneName() == "Trovary"; }, 300)) << "no album";
    g.advance(1.0);
    ASSERT_EQ(g.press("ButtonBack"), "ButtonBack");
    ASSERT_TRUE(p.stepUntil([&] { return g.world().sceneName() == "Gameplay"; }, 300)) << "no way back";
    g.step();  // the play scene starts
  }
  int Digit(int k) {
    return g.findAny("StageNumber" + std::to_string(k))->getComponent<game::StageNumbers>()->numeroEscolhido;
  }

  TestGame g;
  StagePlayer p{g};
};

TEST_F(AlbumDuringAStage, MidStageThePanelComesBackPlayResumesTheRowAndItsCoinsPanelOffersAllItsCoins) {
  g.prefs().setInt("STAGE", 3);
  p.enter();
  if (HasFatalFailure()) return;
  const int coinsBefore = g.prefs().getInt("TOTALCOINS");
  std::vector<std::string> opened;
  for (int i = 0; i < 3; ++i) {
    opened.push_back(p.egg()->smallEgg->name);
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  const auto row = SavedRow(g);
  const int coinsSoFar = g.prefs().getInt("QTDCOINSGAMEPLAY");
  ASSERT_GT(coinsSoFar, 0);

  // The capsule menu opens; its album button leaves for the album.
  ASSERT_EQ(g.press("MenuZbkSmall"), "MenuZbkSmall");
  auto* menu = g.findAny("MenuZbk")->getComponent<game::MenuZbk>();
  ASSERT_TRUE(p.stepUntil([&] { return !menu->move; }, 300));
  ThroughTheAlbum("MenuButtonTrovary");
  if (HasFatalFailure()) return;

  ASSERT_TRUE(p.stepUntil([&] { return !p.egg()->showPanelBlack; }, stage_test::kSettleFrames));
  EXPECT_TRUE(p.egg()->PanelVisible()) << "the album returns to the stage panel";
  EXPECT_EQ(Digit(1), 2) << "the digits of STAGE - 1";
  EXPECT_FALSE(game::GameManager::instance()->showPanel);
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), coinsSoFar) << "the panel keeps the stage's coins";
  EXPECT_EQ(SavedRow(g), row);

  // Play resumes the saved row.
  p.pressPlay();
  if (HasFatalFailure()) return;
  auto* e = p.egg();
  EXPECT_EQ(e->numeroFase, 3);
  EXPECT_EQ(e->eggsOpened, 3);
  EXPECT_EQ(e->numEggOpening, 4);
  ASSERT_NE(e->smallEgg, nullptr);
  for (const auto& name : opened) EXPECT_NE(e->smallEgg->name, name) << "an unopened egg is next";
  EXPECT_EQ(g.world().findAllWithTag("ZibbetSmallParte").size(), 3u);
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), coinsSoFar);
  ASSERT_TRUE(p.stepUntil([&] { return e->hammerVisible; }, stage_test::kSettleFrames)) << "the hammer comes";

  // The stage plays on; its coins panel offers every coin the stage paid.
  for (int i = 4; i <= 9; ++i) {
    p.playEgg();
    if (HasFatalFailure()) return;
  }
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  p.playEgg();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(e->panelCoinsGameplayClass && e->panelCoinsGameplayClass->isVisible);
  const int stagePaid = g.prefs().getInt("TOTALCOINS") - coinsBefore;
  EXPECT_EQ(g.prefs().getInt("QTDCOINSGAMEPLAY"), stagePaid);
  auto* offer = g.findAny("ButtonPlayAd")->getComponent<game::ButtonVideoGameplay>();
  EXPECT_EQ(offer->qtdCoins, stagePaid);
  EXPECT_EQ(g.prefs().getInt("STAGE"), 4);
}

TEST_F(AlbumDuringAStage, FromTheStagePanelThePanelComesBack) {
  g.prefs().setInt("STAGE", 3);
  p.enter();
  if (HasFatalFailure()) return;
  p.playStage();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Digit(1), 3);
  ASSERT_FALSE(g.prefs().has("GameplaySaves"));

  ThroughTheAlbum("ButtonTrovary");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(p.stepUntil([&] { return !p.egg()->showPanelBlack; }, stage_test::kSettleFrames));
  EXPECT_TRUE(p.egg()->PanelVisible());
  EXPECT_EQ(Digit(1), 3) << "the stage just cleared";
  EXPECT_FALSE(game::GameManager::instance()->showPanel);
  p.pressPlay();
  if (HasFatalFailure()) return;
  EXPECT_EQ(p.egg()->numeroFase, 4);
  EXPECT_EQ(p.egg()->eggsOpened, 0);
}

}  // namespace
