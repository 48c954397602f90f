#pragma once
#include "game/menu/FadeButton.h"

namespace game {

class Splash;

// To the album behind a fade; from the menu it keeps the music's place for the way back.
class ButtonTrovary : public FadeButton {
 public:
  void awake() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  Splash* splashClass = nullptr;

 protected:
  void FadeComplete() override;
};

}  // namespace game
