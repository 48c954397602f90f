#pragma once
// The player's own settings, kept in the preferences store: the music and effects volumes, the
// mute, and reduced motion (fewer shakes and flashes).
#include "platform/engine/World.h"

namespace game {

struct PlayerSettings {
  static constexpr const char* kMusicVolume = "VOLUMEMUSIC";
  static constexpr const char* kEffectsVolume = "VOLUMEEFFECTS";
  static constexpr const char* kMute = "MUTE";
  static constexpr const char* kReducedMotion = "REDUCEDMOTION";

  float musicVolume = 1;
  float effectsVolume = 1;
  bool muted = false;
  bool reducedMotion = false;

  // What is stored; values out of range (an edited store) read as the nearest allowed.
  static PlayerSettings Stored(const platform::Preferences& prefs);
  // The sound as the world's mixer has it now, with `reducedMotion` as given.
  static PlayerSettings Heard(engine::World& world, bool reducedMotion);
  // Sets the mixer to these volumes and mute.
  void Apply(engine::World& world) const;
  // Stores what differs from `before`.
  void Store(platform::Preferences& prefs, const PlayerSettings& before) const;
  bool operator==(const PlayerSettings&) const = default;
};

// Reduced motion, as the player chose it (false without a game manager).
bool ReducedMotion();

}  // namespace game
