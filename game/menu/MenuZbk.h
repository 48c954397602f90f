#pragma once
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace game {

class PanelWhite;

// The capsule menu of the play scene: flies from the capsule to the middle of the screen while
// growing, hides the big egg and lifts the hammer above its white backdrop; flies back when closed.
class MenuZbk : public engine::Component {
 public:
  static constexpr const char* kHammerOpenLayer = "LevelNumbers";
  static constexpr const char* kBackdropLayer = "Panel";
  // Over the stage panel the backdrop goes in front of the panel's words and buttons, behind the
  // menu's own pictures (order 1 and up on the same layer), so that what does not answer looks it.
  static constexpr const char* kBackdropOverPanelLayer = "Popup";
  static constexpr int kBackdropOrder = 15;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;
  // The back key sends an open menu back into its capsule.
  bool onBack() override;

  bool Move() const { return move; }
  // True brings the panel out and starts the flight open.
  void Move(bool value);
  bool MoveBack() const { return moveBack; }
  // True starts the flight back into the capsule.
  void MoveBack(bool value);
  void PlaySound(int index);

  PanelWhite* panelWhiteClass = nullptr;
  bool move = false;
  bool moveBack = false;
  engine::GameObject* menuZbkSmall = nullptr;
  engine::GameObject* bigEgg = nullptr;
  engine::GameObject* itemBreaker = nullptr;
  float sizeDefault = 0;
  float velocity = 0.5f;
  float targetY = 0.13f;
  float zoomValue = 0.087f;
  std::string itemBreakerLayer;
  std::vector<engine::AudioSource*> sounds;

 private:
  void OpeningStep();
  void ClosingStep();
  engine::SpriteRenderer* HammerRenderer() const;
  // Hides the big egg by not drawing it: deactivating it would end its routines (a reveal's
  // coins in flight, the double speed to come).
  void HideBigEgg(bool hidden);
  std::vector<engine::SpriteRenderer*> hiddenEgg_;
};

}  // namespace game
