#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// A creature's name plate: "Sprites/Names/" + its number in six digits.
class Nomes : public engine::Component {
 public:
  // `nome` is "Zibbet" followed by the creature's number.
  void ChooseName(const std::string& nome);
  // The number after the leading creature word; 0 when there is none.
  static int GetNumZibbet(const std::string& nome);
};

}  // namespace game
