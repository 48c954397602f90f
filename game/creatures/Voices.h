#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// The single player of animal sounds; the first one created serves the whole run.
class Voices : public engine::Component {
 public:
  static Voices* instance() { return engine::instanceOf<Voices>(); }

  void awake() override;

  // Plays "Sounds/Animals/" + fileName as a one-shot and returns its length; 0 when nothing plays.
  float PlayVoice(const std::string& fileName);
  // Stops everything on the voice source, when that clip exists.
  void StopVoice(const std::string& fileName);
};

}  // namespace game
