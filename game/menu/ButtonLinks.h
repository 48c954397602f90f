#pragma once
#include "platform/engine/World.h"

namespace game {

class Splash;

// One component for every outside-link button; the object's name says which link it opens:
// "ButtonFacebook", "ButtonMail", "ButtonPolicy" or "ButtonNewVersion".
class ButtonLinks : public engine::Component {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  Splash* splashClass = nullptr;
  engine::AudioSource* som = nullptr;
};

}  // namespace game
