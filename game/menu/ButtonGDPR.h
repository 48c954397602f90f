#pragma once
#include <vector>

#include "platform/engine/World.h"

namespace game {

class GDPR;

// The yes, no and close buttons of the consent panel; the object's name says which one it is.
class ButtonGDPR : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* panelGdpr = nullptr;
  std::vector<engine::AudioSource*> sounds;
  GDPR* gdprClass = nullptr;
};

}  // namespace game
