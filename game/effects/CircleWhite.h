/*
 * Holds the settings and state of a white flash; its setters act on the object at once, while
 * fading is left to fixedUpdate().
 */
#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// A white flash shown at a fixed place, with or without a fade-out.
class CircleWhite : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void TurnActive(bool value);
  void ResetColor();
  bool ShowWithFade() const { return showWithFade; }
  void ShowWithFade(bool value);
  bool ShowWithoutFade() const { return showWithoutFade; }
  void ShowWithoutFade(bool value);
  const std::string& SortingLayerName() const { return sortingLayerName; }
  void SortingLayerName(const std::string& value);

  engine::Color colorPanelWhite;
  bool showWithFade = false;
  bool showWithoutFade = false;
  // Alpha lost at each fixed step, on a scale of 0 to 1, whereas the alpha field below runs from 0
  // to 255.
  float velocity = 0.4f;
  float posX = 0, posY = 0;
  float alpha = 255;
  // Applied only by ShowWithoutFade().
  int sortingOrder = 15;
  std::string sortingLayerName;

 private:
  engine::SpriteRenderer* renderer() const { return getComponent<engine::SpriteRenderer>(); }
};

}  // namespace game
