#pragma once
#include <string>

#include "game/menu/ActionPanel.h"
#include "platform/engine/World.h"

namespace game {

// The settings: music and effects volume, the sound on or off, reduced motion, the consent to
// data collection (given, changed or withdrawn at any time), the privacy policy and the game's
// version. Opened from the menu and from the capsule menu; the game manager keeps what it changes.
class PanelSettings : public ActionPanel {
 public:
  static constexpr const char* kTemplate = "Prefabs/PanelSettings";
  // The panel is laid out for the menu's camera; other scenes scale it to theirs.
  static constexpr float kLayoutHalfHeight = 5.0f;
  static constexpr float kVolumeStep = 0.1f;

  // Shows the settings over the current scene, made the first time in a scene.
  static PanelSettings* Open(engine::World& world);

  void describe(engine::Fields& f) override;
  // Esc closes the panel when it is the topmost thing on screen.
  bool onBack() override;

  // What a button of the panel does: "close", "music-", "music+", "effects-", "effects+",
  // "mute", "motion", "consent", "policy".
  void Act(const std::string& action) override;
  void Refresh();
  void Close();

  bool isOpen = false;
  bool withdrawn = false;  // consent withdrawn while the panel was open: it says what that means

 private:
  void SetText(const std::string& object, const std::string& text);
};

// Opens the settings panel (on the menu and in the capsule menu).
class ButtonSettings : public engine::Component {
 public:
  void onPress() override;
};

}  // namespace game
