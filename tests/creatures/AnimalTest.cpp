/*
 * Exercises how an Animal picks a name, derives difficulty and habitat from it, builds its lists
 * and paints the picture. A fresh scene is built for every test, and the tests call the component
 * directly, then inspect the public fields it leaves behind. Draws are random, so tests check the
 * set of names reached or a count within a tolerance. Loops that draw from a list clear listFull
 * first, so that no draw starts from the list left by the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/creatures/Animal.h"
#include "support/SmallWorld.h"

namespace {

using game::Animal;
using game::Eggs;
using game::TypeEgg;

// "Animal" is the big display; "Egg" a small egg with its own picture.
const char* kScene = R"([
  {"name": "Animal", "components": [{"type": "SpriteRenderer"}, {"type": "Animal"}]},
  {"name": "Egg", "components": [{"type": "SpriteRenderer"}, {"type": "Animal"}]},
  {"name": "Bare", "components": [{"type": "Animal"}]}
])";

// GoogleTest makes a new fixture per test, so lists and fields changed in one test don't reach the
// next. The fatal assertion in SetUp keeps a test body from running with null pointers.
struct AnimalTest : ::testing::Test {
  testing_support::SmallWorld sw;
  Animal* big = nullptr;
  Animal* egg = nullptr;
  void SetUp() override {
    sw.scene(kScene);
    big = sw.comp<Animal>("Animal");
    egg = sw.comp<Animal>("Egg");
    ASSERT_TRUE(big && egg);
  }
};

// nextafter yields the first float above each limit. So 0.5 still means "C" while the very next
// value means "M", and a change from <= to < would show up here.
TEST_F(AnimalTest, FreeDrawThresholdsAreInclusive) {
  struct Case {
    float r;
    const char* list;
  } cases[] = {{0.0f, "C"},
               {0.5f, "C"},
               {std::nextafter(0.5f, 1.0f), "M"},
               {0.8f, "M"},
               {std::nextafter(0.8f, 1.0f), "R"},
               {1.0f, "R"}};
  for (auto& c : cases) EXPECT_EQ(Animal::ListForDraw(c.r), c.list) << c.r;
}

// The four lists add up to the catalogue: 45 + 40 + 25 + 7 = 117. The set of the same size proves
// that no name occurs twice, in one list or across two.
TEST_F(AnimalTest, CatalogueIsTheSortedHundredAndSeventeen) {
  Animal* fresh = sw.comp<Animal>("Bare");
  auto& full = fresh->CreateListAnimalsFull();
  ASSERT_EQ(full.size(), 117u);
  EXPECT_TRUE(std::is_sorted(full.begin(), full.end()));
  EXPECT_EQ(std::set<std::string>(full.begin(), full.end()).size(), 117u);
  EXPECT_EQ(fresh->listCommon.size(), 45u);
  EXPECT_EQ(fresh->listMiddle.size(), 40u);
  EXPECT_EQ(fresh->listRare.size(), 25u);
  EXPECT_EQ(fresh->listSpecial.size(), 7u);
  EXPECT_EQ(full.front(), "alligator-0001-LW");
  EXPECT_EQ(full.back(), "zebra-0002-L");
  // Names are the stored keys and asset paths: the odd spellings stay.
  EXPECT_NE(std::find(full.begin(), full.end(), "kangarro-0001-L"), full.end());
  EXPECT_NE(std::find(full.begin(), full.end(), "rabit-0001-L"), full.end());
}

// A name enters the candidates once for every code it shares with the background, which makes it
// proportionally more likely to be drawn. On "AGLSW" the name turtle-0001-LSW matches L, S and W
// and gets three entries, fish-0001-SW gets two and cat-0001-L one.
TEST_F(AnimalTest, CandidatesAreWeightedByMatchingCodes) {
  auto& commons = egg->CreateListAnimalsFull("C");
  auto sea = Animal::Candidates(commons, "S");
  std::map<std::string, int> count;
  for (auto& n : sea) ++count[n];
  ASSERT_EQ(sea.size(), 11u);
  for (auto& [name, n] : count) {
    EXPECT_EQ(n, 1) << name;
    // rfind with position 0 can match at the start of the string and nowhere else, so this is a
    // prefix test.
    EXPECT_TRUE(name.rfind("fish-", 0) == 0 || name.rfind("turtle-", 0) == 0) << name;
  }

  auto wide = Animal::Candidates(commons, "AGLSW");
  count.clear();
  for (auto& n : wide) ++count[n];
  EXPECT_EQ(count["turtle-0001-LSW"], 3);
  EXPECT_EQ(count["turtle-0004-LSW"], 3);
  EXPECT_EQ(count["butterfly-0001-GLA"], 3);
  EXPECT_EQ(count["fish-0001-SW"], 2);
  EXPECT_EQ(count["cat-0001-L"], 1);
  EXPECT_EQ(count.count("ant-0001-GD"), 1u);  // G matches, D is not on the background
  EXPECT_EQ(Animal::Candidates(commons, "").size(), commons.size());
  EXPECT_TRUE(Animal::Candidates(commons, "I").empty());
}

// With eleven names at equal odds, 200 draws miss one of them in roughly one run out of 17
// million, so the exact size can be asserted.
TEST_F(AnimalTest, SeaCommonDrawsOnlyFishAndTurtles) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    egg->listFull.clear();
    seen.insert(egg->ChooseAnimal("S", "C"));
  }
  EXPECT_EQ(seen.size(), 11u);
  for (auto& n : seen) EXPECT_TRUE(n.rfind("fish-", 0) == 0 || n.rfind("turtle-", 0) == 0) << n;
}

// The name is fixed but the habitat is drawn anew on each call from its codes, here S or W.
TEST_F(AnimalTest, FixedNameSetsDifficultyHabitatAndPicture) {
  std::map<TypeEgg, int> habitats;
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(egg->ChooseAnimal("fish-0001-SW"), "fish-0001-SW");
    ++habitats[egg->typeEgg];
  }
  EXPECT_EQ(egg->difficultEgg, Eggs::common);
  EXPECT_EQ(egg->typesAnimal, "SW");
  ASSERT_EQ(habitats.size(), 2u);
  // For 400 even draws the standard deviation is 10, so a margin of 50 is five deviations wide.
  EXPECT_NEAR(habitats[TypeEgg::Sea], 200, 50);
  EXPECT_NEAR(habitats[TypeEgg::Water], 200, 50);
  // Every draw paints the big display, not the drawing egg.
  EXPECT_EQ(sw.obj("Animal")->getComponent<engine::SpriteRenderer>()->spritePath(),
            "Sprites/Animals/fish-0001-SW");
  EXPECT_EQ(sw.obj("Egg")->getComponent<engine::SpriteRenderer>()->spritePath(), "");
}

TEST_F(AnimalTest, DifficultyWordsByList) {
  struct Case {
    const char* name;
    Eggs difficulty;
    const char* word;
  } cases[] = {{"ant-0001-GD", Eggs::common, "COMUNS"},
               {"deer_baby-0001-L", Eggs::medium, "MEDIOS"},
               {"polar_bear-0001-I", Eggs::rare, "RAROS"},
               {"orca-0001-SI", Eggs::golden, "ESPECIAIS"}};
  // Assigning animalChoosed directly bypasses ChooseAnimal, so the difficulty can come from
  // nothing but the DifficultAnimal call below.
  for (auto& c : cases) {
    egg->animalChoosed = c.name;
    EXPECT_EQ(egg->DifficultAnimal(), c.word) << c.name;
    EXPECT_EQ(egg->difficultEgg, c.difficulty) << c.name;
    EXPECT_EQ(egg->EhEspecial(), c.difficulty == Eggs::golden) << c.name;
  }
  // A name in no list keeps the previous difficulty and still takes its own habitat.
  EXPECT_EQ(egg->ChooseAnimal("unicorn-0001-D"), "unicorn-0001-D");
  // Golden is left over from the orca, the last row of the table above. Reordering the rows
  // changes what this line must expect.
  EXPECT_EQ(egg->difficultEgg, Eggs::golden);
  EXPECT_EQ(egg->DifficultAnimal(), "");
  EXPECT_EQ(egg->typeEgg, TypeEgg::Desert);
}

// The final comparison needs all seven special names to turn up. In 100 draws at equal odds one is
// missed about once in 700,000 runs.
TEST_F(AnimalTest, GoldenDrawIsAlwaysSpecial) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    big->listFull.clear();
    seen.insert(big->ChooseAnimal("", "E"));
    EXPECT_EQ(big->difficultEgg, Eggs::golden);
    EXPECT_TRUE(big->EhEspecial());
  }
  EXPECT_EQ(seen, std::set<std::string>(big->listSpecial.begin(), big->listSpecial.end()));
}

// The thresholds 0.5 and 0.8 split the draws into 50, 30 and 20 percent, so 2000 draws should give
// 1000, 600 and 400. The margins are a little over four standard deviations, which are about 22,
// 20 and 18.
TEST_F(AnimalTest, FreeDrawsFollowTheListOdds) {
  std::map<Eggs, int> by;
  for (int i = 0; i < 2000; ++i) {
    egg->listFull.clear();
    egg->ChooseAnimal("AGLSW", "");
    ++by[egg->difficultEgg];
  }
  EXPECT_NEAR(by[Eggs::common], 1000, 100);
  EXPECT_NEAR(by[Eggs::medium], 600, 90);
  EXPECT_NEAR(by[Eggs::rare], 400, 80);
  // count is used because by[Eggs::golden] would insert the key it is looking for.
  EXPECT_EQ(by.count(Eggs::golden), 0u);
}

// Both failing draws must leave the name as it was. The difficulty has to stay rare too, although
// the second draw asked for the common list.
TEST_F(AnimalTest, UnknownListOrEmptyBackgroundKeepsTheAnimal) {
  egg->ChooseAnimal("lion-0001-L");
  EXPECT_EQ(egg->ChooseAnimal("S", "X"), "lion-0001-L");
  egg->listFull.clear();
  EXPECT_EQ(egg->ChooseAnimal("I", "C"), "lion-0001-L");  // no common animal lives on ice
  EXPECT_EQ(egg->difficultEgg, Eggs::rare);
}

// The codes are whatever follows the last hyphen, and a name without a hyphen comes back whole.
TEST_F(AnimalTest, HabitatCodes) {
  EXPECT_EQ(Animal::GetAnimalTypes("dragon_fly-0001-GW"), "GW");
  EXPECT_EQ(Animal::GetAnimalTypes("polar_bear-0001-I"), "I");
  EXPECT_EQ(Animal::GetAnimalTypes("nohyphen"), "nohyphen");
  EXPECT_EQ(Animal::GetAnimalTypes("one-hyphen"), "hyphen");
  EXPECT_EQ(Animal::GetAnimalTypes(""), "");
  // A single code leaves nothing to chance, so the repeated calls must all agree.
  for (int i = 0; i < 20; ++i) {
    egg->typesAnimal = "I";
    egg->TypeAnimal();
    EXPECT_EQ(egg->typeEgg, TypeEgg::Ice);
  }
  egg->typesAnimal = "Z";
  egg->TypeAnimal();
  EXPECT_EQ(egg->typeEgg, TypeEgg::Ice);  // outside the table: unchanged
  egg->typesAnimal = "";
  egg->TypeAnimal();
  EXPECT_EQ(egg->typeEgg, TypeEgg::Ice);
}

// The zebra is stored first but listed second: the order comes from the catalogue, not from the
// preferences. Stored keys that are no catalogue name, such as the QTD counter, are left out.
TEST_F(AnimalTest, UserListHoldsOnlyStoredNamesInAlbumOrder) {
  sw.prefs().setString("zebra-0001-L", "true");
  sw.prefs().setString("ant-0001-GD", "true");
  sw.prefs().setInt("QTDant-0001-GD", 3);
  sw.prefs().setString("not-an-animal", "true");
  Animal* fresh = sw.comp<Animal>("Bare");
  auto& user = fresh->CreateListAnimalsUser();
  EXPECT_EQ(user, (std::vector<std::string>{"ant-0001-GD", "zebra-0001-L"}));
  EXPECT_EQ(fresh->listFull.size(), 117u);
}

// A missing renderer costs the picture but not the choice, so the name is still returned.
TEST_F(AnimalTest, PaintingWithoutAnySpriteDrawerIsLogged) {
  sw.scene(R"([{"name": "Bare", "components": [{"type": "Animal"}]}])", "NoDisplay");
  auto* bare = sw.comp<Animal>("Bare");
  EXPECT_EQ(bare->ChooseAnimal("cat-0001-L"), "cat-0001-L");
  auto lines = sw.w().log().lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Falha no evento RenderAnimal!"), lines.end());
}

// This scene has no object called "Animal", so painting falls back to the component's own
// renderer.
TEST_F(AnimalTest, WithoutADisplayTheEggPaintsItself) {
  sw.scene(R"([{"name": "Slot", "components": [{"type": "SpriteRenderer"}, {"type": "Animal"}]}])", "Album");
  auto* slot = sw.comp<Animal>("Slot");
  slot->ChooseAnimal("owl-0001-AL");
  EXPECT_EQ(sw.obj("Slot")->getComponent<engine::SpriteRenderer>()->spritePath(),
            "Sprites/Animals/owl-0001-AL");
}

// Cloning has to carry the chosen name over without sharing or doubling the lists: listFull starts
// empty and the common list holds 45 names, not 90. The renderer pointer must lead to the copy's
// own component, or the copy would paint the original.
TEST_F(AnimalTest, ACopyOwnsFreshListsAndKeepsItsAnimal) {
  big->ChooseAnimal("lion-0001-L");
  big->CreateListAnimalsFull();
  engine::GameObject* copy = sw.w().clone(*sw.obj("Animal"));
  auto* c = copy->getComponent<Animal>();
  EXPECT_EQ(c->animalChoosed, "lion-0001-L");
  EXPECT_TRUE(c->listFull.empty());
  EXPECT_EQ(c->listCommon.size(), 45u);
  EXPECT_EQ(c->spRenderer, copy->getComponent<engine::SpriteRenderer>());
}

}  // namespace
