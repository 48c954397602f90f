/*
 * Checks how a numbered creature is picked, painted in tiles and swayed. Two tests call static
 * helpers alone; the others bring a whole game to the menu and work on its "ZibbetSplash"
 * creature. Random picks are judged by the set reached over many draws, while painting and swaying
 * are followed step by step because they spread over frames.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/creatures/Zibbet.h"
#include "game/menu/MoveZbtSplash.h"
#include "support/MenuTestSupport.h"

namespace {

using game::Zibbet;
using menu_test::EnterMenuAnswered;
using testing_support::TestGame;

// A plain substring search would find 4 inside "14" and wrongly skip it, so entries must be
// compared between the commas.
TEST(NumberedCreatures, ExclusionListMatchesWholeNumbersOnly) {
  struct Case {
    int number;
    const char* list;
    bool skipped;
  };
  const Case cases[] = {{4, "4", true},      {4, "14", false},   {4, "14,4", true},     {4, "", false},
                        {14, "4,41", false}, {41, "4,41", true}, {21, "21,41,60", true}};
  for (const Case& c : cases)
    EXPECT_EQ(Zibbet::ChooseAnotherZbt(c.number, c.list), c.skipped) << c.number << " in " << c.list;
}

// The index is the last two characters of the text, filled up with a zero on the left: "7" gives
// "07" and "Tile03" gives "03".
TEST(NumberedCreatures, TileSpritesAreNamedByNumberAndTwoCharacterIndex) {
  EXPECT_EQ(Zibbet::TileSprite(25, "07"), "Sprites/Zibbets/Sliced/000025_07");
  EXPECT_EQ(Zibbet::TileIndex("7"), "07");
  EXPECT_EQ(Zibbet::TileIndex("Tile03"), "03");
  EXPECT_EQ(Zibbet::TileIndex("12"), "12");
  EXPECT_EQ(Zibbet::TileIndex(""), "00");
}

// The menu must be entered before the lookup, since the result of findAny is used without a null
// check.
struct Walker {
  TestGame g;
  Zibbet* zbt = nullptr;
  Walker() {
    EnterMenuAnswered(g);
    zbt = g.findAny("ZibbetSplash")->getComponent<Zibbet>();
  }
  // With 18 creatures at equal odds, 400 draws miss a given one about once in eight billion runs,
  // so exact sets can be compared.
  std::set<int> Draws(const std::string& exclusions, int times = 400) {
    std::set<int> seen;
    for (int i = 0; i < times; ++i) {
      zbt->ChooseZibbet(0, "C", exclusions);
      seen.insert(zbt->numZibbet);
    }
    return seen;
  }
};

TEST(NumberedCreatures, TheMenuDrawsOnlyItsTwelveAllowedCreatures) {
  Walker w;
  const std::string menuList = w.g.findAny("ZibbetSplash")->getComponent<game::MoveZbtSplash>()->listNotZbts;
  EXPECT_EQ(w.Draws(menuList), (std::set<int>{10, 13, 16, 19, 23, 27, 29, 32, 43, 69, 84, 133}));
  EXPECT_EQ(w.Draws("").size(), 18u);
}

// The list names all 18 creatures that can be drawn. 42 is not among them, so finding it
// afterwards proves that the earlier choice was kept.
TEST(NumberedCreatures, AListThatExcludesEveryoneKeepsTheCreatureInsteadOfHanging) {
  Walker w;
  w.zbt->ChooseZibbet(42, true);
  w.zbt->ChooseZibbet(0, "C", "10,13,16,19,21,23,27,29,32,41,43,60,69,84,109,120,129,133");
  EXPECT_EQ(w.zbt->numZibbet, 42);
}

// The first tile is painted within the call, the others on later frames. The hidden tile 1 uses up
// no frame: the first step already paints tile 2.
TEST(NumberedCreatures, TilesArePaintedOnePerFrameSkippingHiddenOnes) {
  Walker w;
  auto& o = w.zbt->gameObject();
  ASSERT_EQ(o.childCount(), 4u);
  o.child(1)->setActive(false);
  w.zbt->ChooseZibbet(42, true);
  auto sprite = [&](size_t i) { return o.child(i)->getComponent<engine::SpriteRenderer>()->spritePath(); };
  EXPECT_EQ(sprite(0), "Sprites/Zibbets/Sliced/000042_00");
  EXPECT_NE(sprite(2), "Sprites/Zibbets/Sliced/000042_02");
  w.g.step();
  EXPECT_EQ(sprite(2), "Sprites/Zibbets/Sliced/000042_02");
  EXPECT_NE(sprite(3), "Sprites/Zibbets/Sliced/000042_03");
  w.g.step();
  EXPECT_EQ(sprite(3), "Sprites/Zibbets/Sliced/000042_03");
  EXPECT_NE(sprite(1), "Sprites/Zibbets/Sliced/000042_01");
}

// The sway turns after the limit has been crossed, not before. With an amplitude of 5 and steps of
// 2, say, it would go 2, 4, 6 and then back, so the overshoot is at most one velocity.
TEST(NumberedCreatures, TheSwayTurnsOneStepPastItsAmplitude) {
  Walker w;
  auto* z = w.zbt;
  z->shake = true;
  z->angle = 0;
  z->movingLeft = true;
  float highest = 0, lowest = 0;
  for (int i = 0; i < 200; ++i) {
    z->fixedUpdate();
    highest = std::max(highest, z->angle);
    lowest = std::min(lowest, z->angle);
  }
  // The extremes are the first values beyond the amplitude, never a step further.
  EXPECT_GT(highest, z->angleMax);
  EXPECT_LE(highest - z->velocity, z->angleMax);
  EXPECT_LT(lowest, -z->angleMax);
  EXPECT_GE(lowest + z->velocity, -z->angleMax);
  EXPECT_NEAR(z->transform().localEulerAngles.z, z->angle, 1e-4);
  // Setting copia stops the sway where it is, even though shake is still true.
  z->copia = true;
  const float frozen = z->angle;
  z->fixedUpdate();
  EXPECT_EQ(z->angle, frozen);
}

}  // namespace
