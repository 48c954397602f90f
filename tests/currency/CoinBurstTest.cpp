/*
 * Follows bursts of coins and gems from the first object made to the last arrival. CreateCoins is
 * a routine, so it needs a component to run on and advances as the world ticks. Each flying object
 * changes the stored total when it arrives and starts the icon's pulse through flags on the
 * GameManager. The tests therefore tick the world and watch flags, tagged objects and totals.
 * load() has to run before a burst, because it fills the fixture's pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "currency/CurrencyWorld.h"
#include "game/currency/BigCoin.h"
#include "game/currency/Coin.h"
#include "game/currency/GameCoins.h"
#include "game/currency/GameGems.h"
#include "platform/engine/Registry.h"

namespace currency_test {
// Registers the recording button under its type name, so that scene text can create it like any
// other component.
ENGINE_COMPONENT(FakeVideoButton)
}

namespace {

using testing_support::SmallWorld;

// Runs bursts on a component of its own, as the stage controller does.
struct BurstTest : ::testing::Test {
  SmallWorld sw;
  game::GameManager* gm = nullptr;
  game::GameCoins* counter = nullptr;
  engine::Component* runner = nullptr;

  // Runner carries a Shake that is switched off; it is there just to host the routine. As its sole
  // component, it is also the front one taken below.
  void load(const std::string& extra = "", bool withGems = true, bool withBigGem = true) {
    sw.scene(currency_test::coinScene(
        R"(, {"name": "Runner", "components": [{"type": "Shake", "settings": {"active": false}}]})" + extra,
        withGems, withBigGem));
    sw.ticks(1);
    gm = game::GameManager::instance();
    counter = sw.comp<game::GameCoins>("GameCoins");
    runner = sw.obj("Runner")->components().front().get();
  }
  int flying(const char* tag) { return static_cast<int>(sw.w().findAllWithTag(tag).size()); }
  // The default of -1 tells a total that was never stored from a stored 0.
  int coins() { return sw.prefs().getInt("TOTALCOINS", -1); }
  int gems() { return sw.prefs().getInt("TOTALGEMS", -1); }
  // Ticks until nothing flies and the burst is over.
  double settle(double limit = 20) {
    // The limit ends the wait if the flag is never cleared, so a broken burst fails in the checks
    // that follow instead of hanging.
    double start = sw.w().time();
    while (gm->flyingCoins && sw.w().time() - start < limit) sw.ticks(1);
    return sw.w().time() - start;
  }
};

// The first coin appears half a second into the burst: none at 0.48, one at 0.52. The total then
// climbs from 5 to 8 in single steps.
TEST_F(BurstTest, CoinsAreCountedOnArrivalOnly) {
  sw.prefs().setInt("TOTALCOINS", 5);
  load();
  runner->startRoutine(counter->CreateCoins(3, sw.obj("Origin"), sw.obj("BigCoin"), true));
  EXPECT_TRUE(gm->flyingCoins);
  EXPECT_TRUE(gm->playingCoin);
  sw.seconds(0.48);
  EXPECT_EQ(flying("Coin"), 0);
  sw.seconds(0.04);
  ASSERT_EQ(flying("Coin"), 1);
  EXPECT_EQ(coins(), 5);  // made, not yet counted
  // It starts at the origin, depth 0.
  sw.ticks(1);
  auto* first = sw.w().findWithTag("Coin");
  EXPECT_NEAR(first->transform.position().x, 0, 0.05);
  EXPECT_NEAR(first->transform.position().y, -1, 0.05);

  // The coin counter shows each arrival.
  int last = 5;
  bool pulsed = false;
  // Checking after every tick catches a total that falls or jumps by more than one, and a counter
  // that lags behind the stored value. A look at the end alone would miss these.
  for (int i = 0; i < 400 && gm->flyingCoins; ++i) {
    sw.ticks(1);
    EXPECT_GE(coins(), last);
    EXPECT_LE(coins() - last, 1);
    last = coins();
    EXPECT_EQ(counter->qtdeCoinsTotal, last);
    pulsed = pulsed || gm->makeZoomCoinOut || gm->makeZoomCoinIn;
  }
  EXPECT_FALSE(gm->flyingCoins);
  EXPECT_EQ(coins(), 8);
  EXPECT_EQ(sw.stored->stored.at("TOTALCOINS").i, 8);  // committed
  EXPECT_TRUE(pulsed);
  EXPECT_EQ(flying("Coin"), 0);
}

// The burst raises its flag and waits even with nothing to send, so callers that wait on
// flyingCoins work for zero coins too.
TEST_F(BurstTest, AnEmptyBurstClearsTheFlagAfterHalfASecond) {
  load();
  runner->startRoutine(counter->CreateCoins(0, sw.obj("Origin"), sw.obj("BigCoin"), true, 0, nullptr));
  sw.seconds(0.48);
  EXPECT_TRUE(gm->flyingCoins);
  sw.seconds(0.04);
  EXPECT_FALSE(gm->flyingCoins);
  EXPECT_TRUE(gm->playingCoin);  // the icon clears it, after a pulse
}

// What a flying object was when it first showed up.
struct Seen {
  double at;
  std::string destination;
  bool spin;
  float accelY;
  game::TypeCoin type;
};

// Records each flying object once, at the first tick on which it is seen, with the settings it had
// then. The burst may remove objects later, so the data is copied instead of keeping pointers.
struct WatchedBurst : BurstTest {
  std::vector<Seen> coinsSeen, gemsSeen;
  std::set<uint64_t> ids;
  void run(double limit = 20) {
    double t0 = sw.w().time();
    while (gm->flyingCoins && sw.w().time() - t0 < limit) {
      sw.ticks(1);
      for (const char* tag : {"Coin", "Gem"})
        for (auto* o : sw.w().findAllWithTag(tag)) {
          // An object stays in the air for many ticks; insert reports false for an id already
          // known, which keeps later sightings out.
          if (!ids.insert(o->id()).second) continue;
          auto* c = o->getComponent<game::Coin>();
          Seen s{sw.w().time() - t0, c->destination ? c->destination->name : "", c->spin, c->accelY,
                 c->typeCoin};
          (std::string(tag) == "Gem" ? gemsSeen : coinsSeen).push_back(s);
        }
    }
  }
};

// The schedule is 0.5 seconds for the first coin and 0.25 between objects, which puts the tenth
// coin at 2.75 and the gem at 3.0. The margin allows for sightings happening on whole ticks.
TEST_F(WatchedBurst, GoldenEggPaysTenCoinsThenAGemToTheGemIcon) {
  load();
  runner->startRoutine(counter->CreateCoins(10, sw.obj("Origin"), sw.obj("BigCoin"), true, 1));
  run();
  ASSERT_EQ(coinsSeen.size(), 10u);
  EXPECT_NEAR(coinsSeen[0].at, 0.5, 0.021);
  for (size_t i = 1; i < coinsSeen.size(); ++i)
    EXPECT_NEAR(coinsSeen[i].at - coinsSeen[i - 1].at, 0.25, 0.021);
  for (auto& c : coinsSeen) {
    EXPECT_EQ(c.destination, "BigCoin");
    EXPECT_TRUE(c.spin);
    EXPECT_FLOAT_EQ(c.accelY, 0.0013f);
  }
  ASSERT_EQ(gemsSeen.size(), 1u);
  EXPECT_NEAR(gemsSeen[0].at - coinsSeen.back().at, 0.25, 0.021);
  EXPECT_EQ(gemsSeen[0].destination, "BigGem");
  EXPECT_FALSE(gemsSeen[0].spin);
  EXPECT_FLOAT_EQ(gemsSeen[0].accelY, 0.0006f);
  EXPECT_EQ(gemsSeen[0].type, game::TypeCoin::gem);
  EXPECT_FALSE(gm->flyingCoins);
  EXPECT_EQ(coins(), 10);
  EXPECT_EQ(gems(), 1);
  EXPECT_EQ(sw.comp<game::GameGems>("GameGems")->qtdeGemsTotal, 1);
  // The gem flew to its own icon, so the coin icon must not have switched its picture.
  EXPECT_EQ(sw.obj("BigCoin")->getComponent<engine::SpriteRenderer>()->spritePath(), "Sprites/Coins/Coin");
}

// The last argument sends the gem to the coin icon. On arrival that icon takes over the gem
// picture together with the smaller limit of 0.54, or it would swell to coin size.
TEST_F(WatchedBurst, WithoutTheGemIconTheGemTurnsTheCoinIcon) {
  load("", /*withGems=*/false, /*withBigGem=*/false);
  runner->startRoutine(
      counter->CreateCoins(1, sw.obj("Origin"), sw.obj("BigCoin"), true, 1, sw.obj("BigCoin")));
  run();
  ASSERT_EQ(gemsSeen.size(), 1u);
  EXPECT_EQ(gemsSeen[0].destination, "BigCoin");
  EXPECT_EQ(gems(), 1);  // stored without a gem counter to show it
  EXPECT_EQ(sw.obj("BigCoin")->getComponent<engine::SpriteRenderer>()->spritePath(), "Sprites/Coins/Gem");
  EXPECT_FLOAT_EQ(sw.comp<game::BigCoin>("BigCoin")->sizeMax, 0.54f);
}

// The single stored coin goes with the first arrival, and the other two leave the total at 0. All
// three still fly.
TEST_F(WatchedBurst, TakingAwayNeverGoesBelowZero) {
  load();
  sw.prefs().setInt("TOTALCOINS", 1);
  // Downward flights arrive at or below their destination.
  runner->startRoutine(counter->CreateCoins(3, sw.obj("BigCoin"), sw.obj("Origin"), false));
  run();
  EXPECT_EQ(coinsSeen.size(), 3u);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(counter->qtdeCoinsTotal, 0);
}

// This coin is made by hand, not by a burst. The first tick counts it and starts the pulse, and
// the second removes it.
TEST_F(BurstTest, AnObjectAlreadyPastItsDestinationArrivesOnItsFirstTick) {
  load();
  auto* made = sw.w().instantiate("Prefabs/Coin", engine::Vec3());
  auto* coin = made->getComponent<game::Coin>();
  coin->origin = sw.obj("BigCoin");      // y 5
  coin->destination = sw.obj("Origin");  // y -1, below
  EXPECT_EQ(coin->destination->name, "Origin");
  sw.ticks(1);
  EXPECT_EQ(coins(), 1);
  EXPECT_TRUE(gm->makeZoomCoinOut);
  sw.ticks(1);
  EXPECT_EQ(flying("Coin"), 0);
}

// At 0.56 seconds one coin is in the air and the second, due at 0.75, is not yet made. So the icon
// vanishes in mid-flight for one coin and before departure for the other, and both must count.
TEST_F(BurstTest, ACoinWhoseDestinationVanishedIsStillCounted) {
  load();
  runner->startRoutine(counter->CreateCoins(2, sw.obj("Origin"), sw.obj("BigCoin"), true));
  sw.seconds(0.56);
  ASSERT_EQ(flying("Coin"), 1);
  sw.w().destroy(sw.obj("BigCoin"));
  settle();
  EXPECT_FALSE(gm->flyingCoins);
  EXPECT_EQ(coins(), 2);
}

// The button receives what is still to leave after each departure. Two coins and a gem give 1 and
// 1, then 0 and 1, then 0 and 0.
TEST_F(BurstTest, TheVideoButtonCountsDownAsTheObjectsLeave) {
  load(R"(, {"name": "ButtonPlayAd", "components": [{"type": "FakeVideoButton"}]},
            {"name": "NumDoubleCoins1"}, {"name": "NumDoubleCoins2"}, {"name": "NumDoubleCoins3"})");
  auto* button = sw.comp<currency_test::FakeVideoButton>("ButtonPlayAd");
  runner->startRoutine(counter->CreateCoins(2, sw.obj("Origin"), sw.obj("BigCoin"), true, 1, nullptr));
  settle();
  ASSERT_EQ(button->calls.size(), 3u);
  EXPECT_EQ(button->calls[0].coins, 1);
  EXPECT_EQ(button->calls[0].gems, 1);
  EXPECT_EQ(button->calls[1].coins, 0);
  EXPECT_EQ(button->calls[1].gems, 1);
  EXPECT_EQ(button->calls[2].coins, 0);
  EXPECT_EQ(button->calls[2].gems, 0);
  EXPECT_EQ(button->calls[2].n1, sw.obj("NumDoubleCoins1"));
  EXPECT_EQ(button->calls[2].n3, sw.obj("NumDoubleCoins3"));
  EXPECT_EQ(coins(), 2);
  EXPECT_EQ(gems(), 1);
}

// The template is overwritten with text that doesn't parse. No coin can arrive, so no total may be
// written, but flyingCoins must still be cleared or whoever waits for it would be stuck.
TEST_F(BurstTest, AMissingTemplateStillEndsTheBurst) {
  load();
  sw.write("Prefabs/Coin.json", "{not json");
  runner->startRoutine(counter->CreateCoins(2, sw.obj("Origin"), sw.obj("BigCoin"), true));
  settle(3);
  EXPECT_FALSE(gm->flyingCoins);
  EXPECT_FALSE(sw.prefs().has("TOTALCOINS"));
  auto lines = sw.w().log().lines();
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.rfind("CreateCoins: ", 0) == 0; }));
}

}  // namespace
