/*
 * Turns a creature's name into its name plate sprite, using the first run of digits in the text as
 * the number.
 */
#include "game/creatures/Nomes.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Nomes)

int Nomes::GetNumZibbet(const std::string& nome) {
  size_t start = 0;
  while (start < nome.size() && !std::isdigit(static_cast<unsigned char>(nome[start]))) ++start;
  int n = 0;
  // Parsing stops at the first non-digit, so "Zibbet12" gives 12 and the sprite "000012". No
  // digits, or a number too large for int, gives 0.
  auto parsed = std::from_chars(nome.data() + start, nome.data() + nome.size(), n);
  return parsed.ec == std::errc() ? n : 0;
}

void Nomes::ChooseName(const std::string& nome) {
  int n = GetNumZibbet(nome);
  if (n == 0) log("ChooseName: no creature number in \"" + nome + "\"");
  auto* sr = getComponent<engine::SpriteRenderer>();
  if (!sr) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", n);
  sr->setSprite(std::string("Sprites/Names/") + digits);
}

}  // namespace game
