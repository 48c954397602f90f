/*
 * Checks the digits that show coin and gem totals, and the pulse of the big icons. The counter
 * tests pass in a total, or store one before the scene is built, and read the digits back from the
 * scene's number objects. The pulse tests raise a flag on the GameManager, as an arriving coin
 * does, and tick until the icon has cleared it. Growing hands over to shrinking through a second
 * flag, and the end of the shrinking clears playingCoin.
 */
#include <gtest/gtest.h>

#include "currency/CurrencyWorld.h"
#include "game/currency/BigCoin.h"
#include "game/currency/GameCoins.h"
#include "game/currency/GameGems.h"
#include "game/effects/Shake.h"
#include "game/stage/StageNumbers.h"

namespace {

using testing_support::SmallWorld;

// Reads the digits as a player sees them, highest first: object 1 holds the units, so the loop
// runs downwards. Hidden digits are left out, which is how four and five places can be told apart,
// and a negative digit appears as an underscore.
std::string shown(SmallWorld& sw, const std::string& prefix, int count) {
  std::string out;
  for (int k = count; k >= 1; --k) {
    auto* o = sw.obj(prefix + std::to_string(k));
    if (!o->activeSelf()) continue;
    int d = o->getComponent<game::StageNumbers>()->numeroEscolhido;
    out += d < 0 ? std::string("_") : std::to_string(d);
  }
  return out;
}

// The fifth digit appears at 10000, and the panel moves by 0.5 to make room. For 123456 the top
// digit is lost on screen while qtdeCoinsTotal keeps the full value. The rows after 99999 check
// that the fifth digit hides again and the panel moves back.
TEST(GameCoins, FourDigitsAndAFifthAboveNineThousand) {
  struct Case {
    int total;
    const char* digits;
    float shift;
  } cases[] = {{0, "0000", 0},          {7, "0007", 0},         {10, "0010", 0},   {99, "0099", 0},
               {100, "0100", 0},        {1000, "1000", 0},      {9999, "9999", 0}, {10000, "10000", 0.5f},
               {123456, "23456", 0.5f}, {99999, "99999", 0.5f}, {9998, "9998", 0}, {5, "0005", 0}};
  SmallWorld sw;
  sw.scene(currency_test::coinScene());
  auto* counter = sw.comp<game::GameCoins>("GameCoins");
  EXPECT_FALSE(sw.obj("CoinNumber5")->activeSelf());  // hidden by the first refresh at 0
  for (auto& c : cases) {
    counter->RefreshCoinsCounter(c.total);
    EXPECT_EQ(shown(sw, "CoinNumber", 5), c.digits) << c.total;
    EXPECT_FLOAT_EQ(sw.obj("PanelCoins")->transform.localPosition.x, c.shift) << c.total;
    EXPECT_EQ(counter->qtdeCoinsTotal, c.total);
  }
}

// There is no fifth gem digit, so 12345 shows as 2345.
TEST(GameGems, FourDigitsOnly) {
  struct Case {
    int total;
    const char* digits;
  } cases[] = {{0, "0000"}, {1, "0001"}, {42, "0042"}, {1234, "1234"}, {12345, "2345"}};
  SmallWorld sw;
  sw.scene(currency_test::coinScene());
  auto* counter = sw.comp<game::GameGems>("GameGems");
  for (auto& c : cases) {
    counter->RefreshGemsCounter(c.total);
    EXPECT_EQ(shown(sw, "GemNumber", 4), c.digits) << c.total;
  }
}

// The totals must be stored before the scene is built, because the counters read them when they
// are created.
TEST(GameCoins, ShowsTheStoredTotalsWhenCreated) {
  SmallWorld sw;
  sw.prefs().setInt("TOTALCOINS", 10321);
  sw.prefs().setInt("TOTALGEMS", 3);
  sw.scene(currency_test::coinScene());
  EXPECT_EQ(shown(sw, "CoinNumber", 5), "10321");
  EXPECT_EQ(shown(sw, "GemNumber", 4), "0003");
  EXPECT_EQ(sw.comp<game::GameCoins>("GameCoins")->layerGameCoinDefault, "Panel");
  EXPECT_EQ(sw.comp<game::GameCoins>("GameCoins")->layerCoinDefault, "UI");
  // The digit pictures follow on the next tick.
  sw.ticks(1);
  EXPECT_EQ(sw.obj("CoinNumber5")->getComponent<engine::SpriteRenderer>()->spritePath(), "");
}

TEST(GameCoins, WithoutCoinsTheCounterDoesNothing) {
  SmallWorld sw;
  sw.prefs().setInt("TOTALCOINS", 77);
  std::string scene = currency_test::coinScene();
  // Replacing zero characters inserts the setting in front of the key and removes nothing. The
  // search is case sensitive, so it finds the coinNumber5 setting and not the object CoinNumber5.
  scene.replace(scene.find(R"("coinNumber5")"), 0, R"("versionWithCoins": false, )");
  sw.scene(scene);
  auto* counter = sw.comp<game::GameCoins>("GameCoins");
  EXPECT_EQ(counter->coinNumbers.objects[0], nullptr);
  EXPECT_EQ(counter->shakeClass, nullptr);
  // The stored 77 must not be picked up when coins are switched off.
  EXPECT_EQ(counter->qtdeCoinsTotal, 0);
}

// The first argument sets the layer of the counter's own sprite, the second that of its digits.
// The second call brings back "Panel" and "UI", the layers the scene text gave them.
TEST(GameCoins, LayersShakeAndDefaults) {
  SmallWorld sw;
  sw.scene(currency_test::coinScene());
  auto* counter = sw.comp<game::GameCoins>("GameCoins");
  auto layer = [&](const char* n) { return sw.obj(n)->getComponent<engine::SpriteRenderer>()->sortingLayer; };
  counter->SetGameCoinsLayer("Star", "PanelBlack");
  EXPECT_EQ(layer("GameCoins"), "Star");
  EXPECT_EQ(layer("CoinNumber4"), "PanelBlack");
  counter->SetGameCoinsLayer("", "");
  EXPECT_EQ(layer("GameCoins"), "Panel");
  EXPECT_EQ(layer("CoinNumber1"), "UI");
  counter->ShakeObject();
  EXPECT_TRUE(counter->shakeClass->active);
  auto* gems = sw.comp<game::GameGems>("GameGems");
  gems->SetGameGemsLayer("Star", "");
  EXPECT_EQ(layer("GameGems"), "Star");
  EXPECT_EQ(layer("GemNumber1"), "UI");
}

struct PulseTest : ::testing::Test {
  SmallWorld sw;
  game::GameManager* gm = nullptr;
  game::BigCoin* icon = nullptr;
  void SetUp() override {
    sw.scene(currency_test::coinScene());
    sw.ticks(1);
    gm = game::GameManager::instance();
    icon = sw.comp<game::BigCoin>("BigCoin");
    ASSERT_TRUE(gm && icon);
  }
  float scale() { return sw.obj("BigCoin")->transform.localScale.x; }
  // Ticks until the pulse is over; the number of ticks it took.
  int pulse() {
    // The cap of 1000 ticks keeps a pulse that doesn't end from blocking the run.
    int n = 0;
    while ((gm->makeZoomCoinOut || gm->makeZoomCoinIn) && n < 1000) sw.ticks(1), ++n;
    return n;
  }
};

// The icon grows from 0.88 to 1.1. At 0.008 a tick, the step noted for the gem icon further down,
// that takes 27.5 steps, so the 28th is cut short to land exactly on 1.1. Shrinking mirrors this.
TEST_F(PulseTest, GrowsAndShrinksInTwentyEightTicksEach) {
  EXPECT_FLOAT_EQ(icon->sizeDefault, 0.88f);
  gm->makeZoomCoinOut = gm->playingCoin = true;
  int grow = 0;
  while (gm->makeZoomCoinOut) sw.ticks(1), ++grow;
  EXPECT_EQ(grow, 28);
  EXPECT_FLOAT_EQ(scale(), 1.1f);
  // playingCoin has to stay set through both halves; it falls when the icon is back at its normal
  // size.
  EXPECT_TRUE(gm->makeZoomCoinIn);
  EXPECT_TRUE(gm->playingCoin);
  EXPECT_EQ(pulse(), 28);
  EXPECT_FLOAT_EQ(scale(), 0.88f);
  EXPECT_FALSE(gm->playingCoin);
  EXPECT_EQ(sw.obj("BigCoin")->transform.localScale.z, 0.0f);
}

// Raising the flag while the icon is already growing must not restart the pulse: the total stays
// 28 + 28 = 56 ticks, the first of which ran before pulse() began to count.
TEST_F(PulseTest, ArrivalsOneTickApartMakeOnePulseAndALateOneRegrows) {
  gm->makeZoomCoinOut = true;
  sw.ticks(1);
  gm->makeZoomCoinOut = true;  // the second coin, one tick later
  EXPECT_EQ(pulse() + 1, 56);

  gm->makeZoomCoinOut = true;
  while (!gm->makeZoomCoinIn) sw.ticks(1);
  sw.ticks(10);
  float shrinking = scale();
  EXPECT_LT(shrinking, 1.1f);
  // An arrival during the shrinking turns the icon round from its present size, and it must still
  // settle at 0.88.
  gm->makeZoomCoinOut = true;
  sw.ticks(1);
  EXPECT_GT(scale(), shrinking);
  pulse();
  EXPECT_FLOAT_EQ(scale(), 0.88f);
}

// Coin and gem icons share a class but listen to separate flags, so a coin arrival must leave the
// gem icon at 0.44.
TEST_F(PulseTest, TheGemIconFollowsTheGemFlags) {
  auto* gemIcon = sw.comp<game::BigCoin>("BigGem");
  gm->makeZoomCoinOut = true;
  sw.ticks(1);
  EXPECT_FLOAT_EQ(sw.obj("BigGem")->transform.localScale.x, 0.44f);
  gm->makeZoomGemOut = true;
  int grow = 0;
  while (gm->makeZoomGemOut) sw.ticks(1), ++grow;
  EXPECT_FLOAT_EQ(sw.obj("BigGem")->transform.localScale.x, gemIcon->sizeMaxGem);
  EXPECT_EQ(grow, 20);  // 0.44 to 0.6 by 0.008
}

// The scale of 0.95 imitates an icon in the middle of a pulse. Setting the picture it already has
// must not reset the size, or the pulse would jump; a real change of picture resets both scale and
// limits.
TEST_F(PulseTest, ImagesSwitchOnlyWhenDifferent) {
  auto* sr = sw.obj("BigCoin")->getComponent<engine::SpriteRenderer>();
  sw.obj("BigCoin")->transform.localScale = engine::Vec3(0.95f, 0.95f, 1);
  icon->SetCoinImage();  // already the coin: scale and limits stay
  EXPECT_FLOAT_EQ(scale(), 0.95f);
  EXPECT_FLOAT_EQ(icon->sizeMax, 1.1f);
  icon->SetGemImage();
  EXPECT_EQ(sr->spritePath(), "Sprites/Coins/Gem");
  EXPECT_EQ(sw.obj("BigCoin")->transform.localScale, engine::Vec3(0.44f, 0.44f, 0));
  EXPECT_FLOAT_EQ(icon->sizeDefault, 0.44f);
  EXPECT_FLOAT_EQ(icon->sizeMax, 0.54f);
  icon->SetCoinImage();
  EXPECT_EQ(sr->spritePath(), "Sprites/Coins/Coin");
  EXPECT_FLOAT_EQ(scale(), 0.88f);
  EXPECT_FLOAT_EQ(icon->sizeMax, 1.1f);
}

}  // namespace
