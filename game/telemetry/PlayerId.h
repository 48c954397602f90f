#pragma once
#include <random>
#include <string>

#include "platform/engine/Random.h"

namespace game {

// A new permanent player id: three capital letters from `letters`, then four digits from the
// engine's random numbers ("QWE0123"). Both draws take the lower bound and exclude the upper
// one, as every integer draw of the game does: letters a to y, digits 0 to 8.
std::string NewPlayerId(std::mt19937& letters, engine::Random& digits);

}  // namespace game
