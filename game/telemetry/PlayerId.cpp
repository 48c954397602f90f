/*
 * Builds a seven-character id from two separate random sources.
 */
#include "game/telemetry/PlayerId.h"

namespace game {

std::string NewPlayerId(std::mt19937& letters, engine::Random& digits) {
  // This distribution includes its upper bound, so 'z' - 1 ends the range at y.
  std::uniform_int_distribution<int> letter('a', 'z' - 1);
  std::string id;
  for (int i = 0; i < 3; ++i) id += static_cast<char>(letter(letters) - 'a' + 'A');
  for (int i = 0; i < 4; ++i) id += static_cast<char>('0' + digits.range(0, 9));
  return id;
}

}  // namespace game
