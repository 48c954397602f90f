#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class Splash;

// A fade-and-go button: a press brings the black panel on screen, each frame darkens it, and once
// it is black the button leaves for `nameNextScene`. Leaving the menu keeps the music's place for
// the way back. Buttons with an exit of their own derive from it and replace `FadeComplete`.
class FadeButton : public engine::Component {
 public:
  static constexpr float kFadeStep = 0.03f;

  void awake() override;
  void onPress() override;
  void update() override;
  void describe(engine::Fields& f) override;

  engine::GameObject* panelBlack = nullptr;
  bool showPanelBlack = false;
  engine::AudioSource* som = nullptr;

  // Set in the scene for the plain button.
  std::string nameNextScene;
  bool onlyWhenOpaque = false;       // presses count only while its own alpha is 1
  bool blockedByNewVersion = false;  // and not while the menu's new-version panel is on screen
  bool addMenuTime = false;          // leaving the menu also adds up the time spent there
  Splash* splashClass = nullptr;     // the menu's, found on "Background" when on the menu

 protected:
  // The fields every fade-and-go button shares.
  void describeFade(engine::Fields& f);
  // Finds "PanelBlack" and the button's own sound; `hide` makes the panel invisible until a press.
  void FindPanelBlack(bool hide);
  // Plays the sound, brings the panel to the origin and starts darkening it.
  void BeginFade();
  // The press of a button that shows it was pressed: taken only while its own red channel is 1,
  // it turns the button grey and starts the fade.
  void PressTurningGrey();
  // Runs once, when the panel has gone fully black.
  virtual void FadeComplete();
};

}  // namespace game
