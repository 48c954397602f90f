#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// The translucent white backdrop that pop-up panels lay behind themselves.
class PanelWhite : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  bool ShowWithoutFade() const { return showWithoutFade; }
  // Shows (or hides) the backdrop at once, translucent, on `sortingOrder`.
  void ShowWithoutFade(bool value);
  bool ShowWithFade() const { return showWithFade; }
  // Shows the backdrop and lets it fade away tick by tick.
  void ShowWithFade(bool value);
  void TurnActive(bool value);
  const std::string& SortingLayerName() const { return sortingLayerName; }
  void SortingLayerName(const std::string& name);

  engine::Color colorPanelWhite;
  bool showWithFade = false;
  bool showWithoutFade = false;
  float velocity = 0.05f;
  int sortingOrder = 15;
  std::string sortingLayerName;

 private:
  engine::SpriteRenderer* renderer() const { return getComponent<engine::SpriteRenderer>(); }
  // The owner may show the backdrop in the same frame it is made; the start must not undo that.
  bool shownBeforeStart_ = false;
  bool hadStart_ = false;
};

}  // namespace game
