#pragma once
#include <vector>

#include "platform/engine/World.h"

namespace game {

class PanelWhite;
class Splash;

// Asks the player to update when the maker announces a newer minimum version: grows in over a
// white backdrop, a character rises into it and fireworks go off until it is closed.
class PanelNewVersion : public engine::Component {
 public:
  static constexpr const char* kTemplate = "Prefabs/Splash/PanelNewVersion";

  // The database client's first save of a run calls this: on the menu, with the internet
  // reachable and the stored "VERSION_UPG" below the announced minimum, the panel is made.
  // Returns the panel, or nullptr when none is due.
  static engine::GameObject* ShowIfOutdated(engine::World& world);

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;
  // The back key closes the panel as its close button does.
  bool onBack() override;

  bool ClosePanel() const { return closePanel; }
  // Closing wins over a growth still under way.
  void ClosePanel(bool value);
  void PlaySound(int index);
  void StopSound(int index);

  engine::Routine WaitAndShow();
  engine::Routine ShowCharacter();
  engine::Routine StartPlayFireworks();
  engine::Routine PlayFireworks(engine::ParticleSystem* particle, float time);

  float sizeXDefault = 0;
  float sizeYDefault = 0;
  bool turnVisible = false;
  bool closePanel = false;
  PanelWhite* panelWhiteClass = nullptr;
  engine::GameObject* character = nullptr;
  engine::ParticleSystem* fireworks1 = nullptr;
  engine::ParticleSystem* fireworks2 = nullptr;
  std::vector<engine::AudioSource*> sounds;
  Splash* splashClass = nullptr;
};

}  // namespace game
