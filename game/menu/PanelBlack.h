#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// The full-screen black cover of every scene: fades out after a scene loads, or fades in and
// then changes scene. Its alpha is the only thing that changes; a cleared panel waits off screen.
class PanelBlack : public engine::Component {
 public:
  static constexpr float kParkedX = -30.0f;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  bool ShowPanelBlack() const { return showPanelBlack; }
  // True also brings the panel on screen (activated, at the origin).
  void ShowPanelBlack(bool value);
  bool Finalize() const { return finalize; }
  // True also starts the fade and brings the panel on screen.
  void Finalize(bool value);

  engine::Color colorPanelBlack;
  bool showPanelBlack = false;
  bool finalize = false;
  float velocityFade = 0.03f;
  engine::GameObject* buttonBack = nullptr;
  std::string nameNextScene;
  bool showAds = false;

 private:
  engine::SpriteRenderer* renderer() const { return getComponent<engine::SpriteRenderer>(); }
};

}  // namespace game
