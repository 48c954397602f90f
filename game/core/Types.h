#pragma once
// Enumerations shared across the game, with their stored names.
#include <string>

namespace game {

enum class Eggs : int { common = 0, medium = 1, rare = 2, mrare = 3, golden = 4, legendary = 5, baby = 6 };
enum class TypeEgg : int { Air = 0, Grass = 1, Ice = 2, Land = 3, Sea = 4, Water = 5, Desert = 6 };
enum class TypeCoin : int { coin = 0, gem = 1 };
enum class Weapons : int {
  hand = 0,
  rubberHammer = 1,
  fistWood = 2,
  fistMetal = 3,
  fistGold = 4,
  pickaxeWood = 5,
  pickaxeMetal = 6,
  pickaxeGold = 7,
  shortSwordWood = 8,
  shortSwordMetal = 9,
  shortSwordGold = 10,
  axeWood = 11,
  axeMetal = 12,
  axeGold = 13,
  arrow = 14
};

std::string toString(Eggs e);
std::string toString(TypeEgg t);
std::string toString(Weapons w);
// false when the text names no value; `out` is then left as it was.
bool parseEggs(const std::string& s, Eggs& out);
bool parseTypeEgg(const std::string& s, TypeEgg& out);
bool parseWeapons(const std::string& s, Weapons& out);

}  // namespace game
