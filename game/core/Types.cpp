/*
 * Converts the shared enums to text and back through one name table per enum. A name's place in
 * its table is the enum's numeric value, so both must keep the same order.
 */
#include "game/core/Types.h"

#include <array>

namespace game {

namespace {
constexpr std::array<const char*, 7> kEggs = {"common", "medium",    "rare", "mrare",
                                              "golden", "legendary", "baby"};
constexpr std::array<const char*, 7> kTypes = {"Air", "Grass", "Ice", "Land", "Sea", "Water", "Desert"};
constexpr std::array<const char*, 15> kWeapons = {
    "hand",           "rubberHammer", "fistWood",    "fistMetal",      "fistGold",
    "pickaxeWood",    "pickaxeMetal", "pickaxeGold", "shortSwordWood", "shortSwordMetal",
    "shortSwordGold", "axeWood",      "axeMetal",    "axeGold",        "arrow"};

template <class E, size_t N>
std::string name(const std::array<const char*, N>& names, E e) {
  // A value outside the table becomes its number as text: 9 among the seven eggs gives "9". A
  // negative value wraps to a huge index and takes the same path.
  auto i = static_cast<size_t>(e);
  return i < N ? names[i] : std::to_string(static_cast<int>(e));
}

template <class E, size_t N>
bool parse(const std::array<const char*, N>& names, const std::string& s, E& out) {
  // Needs an exact match, including case: "rare" gives 2. On failure out keeps its previous value.
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}
}  // namespace

std::string toString(Eggs e) { return name(kEggs, e); }
std::string toString(TypeEgg t) { return name(kTypes, t); }
std::string toString(Weapons w) { return name(kWeapons, w); }
bool parseEggs(const std::string& s, Eggs& out) { return parse(kEggs, s, out); }
bool parseTypeEgg(const std::string& s, TypeEgg& out) { return parse(kTypes, s, out); }
bool parseWeapons(const std::string& s, Weapons& out) { return parse(kWeapons, s, out); }

}  // namespace game
