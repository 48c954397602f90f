/*
 * Checks the album's name plates and slot objects against the live catalogue. Plate recipes are
 * read from album.json, the album is opened to get its catalogue, and each animal is matched with
 * the plate numbered after its album place. The expected text is derived from the catalogue key,
 * so a catalogue change that shifts places makes the plates fail here.
 */
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "album/AlbumFixture.h"

namespace album_test {
namespace {

// Plate texts use the everyday names where the catalogue's keys differ.
const std::map<std::string, std::string> kShownAs = {{"cock", "rooster"},      {"dragon_fly", "dragonfly"},
                                                     {"rabit", "rabbit"},      {"deer_baby", "fawn"},
                                                     {"kangarro", "kangaroo"}, {"polar_bear", "polar bear"}};
// Indexed by variant number. Entries 0 and 1 are blank, so a species' first variant carries no
// numeral; the leading space is part of each suffix.
const char* const kNumerals[] = {"", "", " ii", " iii", " iv", " v", " vi", " vii", " viii", " ix"};

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "lion-0002-L" is shown as "Lion II".
std::string ExpectedPlateText(const std::string& animal) {
  const auto dash = animal.find('-');
  std::string species = animal.substr(0, dash);
  // Reads the four characters after the first dash, so "lion-0002-L" gives 2. A key without digits
  // there makes stoi throw, which fails the test.
  const int variant = std::stoi(animal.substr(dash + 1, 4));
  auto it = kShownAs.find(species);
  std::string shown = it != kShownAs.end() ? it->second : species;
  // Runs after the lookup, because the keys of kShownAs still contain underscores.
  for (auto& c : shown)
    if (c == '_') c = ' ';
  return shown + (variant >= 1 && variant <= 9 ? kNumerals[variant] : " ?");
}

TEST_F(AlbumFixture, EveryAnimalHasANamePlateOfItsOwnAtItsAlbumPlace) {
  std::ifstream in(std::string(VANTRY_SOURCE_DIR) + "/assets/art/album.json");
  ASSERT_TRUE(in) << "album recipes";
  const auto recipes = nlohmann::json::parse(in);
  std::map<std::string, std::string> plates;
  for (const auto& e : recipes)
    if (e.value("path", "").rfind("Sprites/Names/", 0) == 0) plates[e["path"]] = e.value("text", "");

  Open();
  ASSERT_EQ(Catalogue().size(), 117u);
  for (size_t i = 0; i < Catalogue().size(); ++i) {
    char path[32];
    // Album places count from 1, so the animal at index 0 has plate kAlbumPlates + 1, padded to
    // six digits.
    std::snprintf(path, sizeof path, "Sprites/Names/%06d",
                  game::Trovary::kAlbumPlates + static_cast<int>(i) + 1);
    auto it = plates.find(path);
    ASSERT_NE(it, plates.end()) << path << " for " << Catalogue()[i];
    EXPECT_EQ(Lower(it->second), ExpectedPlateText(Catalogue()[i])) << path;
  }
  // The loop found a plate for every animal, so equal sizes rule out leftover plates.
  EXPECT_EQ(plates.size(), Catalogue().size()) << "no plate without an animal";
}

TEST_F(AlbumFixture, EverySlotIsALayeredPictureThatTakesPresses) {
  Open();
  for (int i = 1; i <= 16; ++i) {
    auto& slot = Obj(Slot(i));
    SCOPED_TRACE(slot.name);
    EXPECT_NE(slot.getComponent<game::Animal>(), nullptr);
    EXPECT_NE(slot.getComponent<engine::BoxCollider2D>(), nullptr);
    ASSERT_GE(slot.childCount(), 1u);
    EXPECT_EQ(slot.child(0)->tag, "Star");
    EXPECT_EQ(DetailOf(i).star, slot.child(0));
  }
  // The catalogue object has no picture of its own, so every slot paints itself.
  EXPECT_EQ(Obj("Animal").getComponent<engine::SpriteRenderer>(), nullptr);
}

}  // namespace
}  // namespace album_test
