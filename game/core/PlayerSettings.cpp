/*
 * Carries the player's settings between the preferences store and the world's mixer. GameManager
 * loads them with Stored and Apply when it awakes, then takes a new copy with Heard in its update
 * and calls Store when that differs from the last one kept.
 */
#include "game/core/PlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameManager.h"

namespace game {

namespace {

// clamp would let a NaN through, so a value that isn't finite becomes full volume; 1.7 gives 1 and
// -0.2 gives 0.
float Unit(float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f; }

}  // namespace

PlayerSettings PlayerSettings::Stored(const platform::Preferences& prefs) {
  PlayerSettings s;
  s.musicVolume = Unit(prefs.getFloat(kMusicVolume, 1.0f));
  s.effectsVolume = Unit(prefs.getFloat(kEffectsVolume, 1.0f));
  s.muted = prefs.getString(kMute) == "true";
  s.reducedMotion = prefs.getString(kReducedMotion) == "true";
  return s;
}

PlayerSettings PlayerSettings::Heard(engine::World& world, bool reducedMotion) {
  PlayerSettings s;
  s.musicVolume = world.soundLedger().musicVolume();
  s.effectsVolume = world.soundLedger().effectsVolume();
  s.muted = world.soundLedger().muted();
  // The mixer holds no motion setting, so the caller's value is carried over; otherwise each
  // update would turn it off.
  s.reducedMotion = reducedMotion;
  return s;
}

void PlayerSettings::Apply(engine::World& world) const {
  world.soundLedger().setVolumes(musicVolume, effectsVolume, world.time());
  world.soundLedger().setMuted(muted);
}

void PlayerSettings::Store(platform::Preferences& prefs, const PlayerSettings& before) const {
  if (musicVolume != before.musicVolume) prefs.setFloat(kMusicVolume, musicVolume);
  if (effectsVolume != before.effectsVolume) prefs.setFloat(kEffectsVolume, effectsVolume);
  if (muted != before.muted) prefs.setString(kMute, muted ? "true" : "false");
  if (reducedMotion != before.reducedMotion)
    prefs.setString(kReducedMotion, reducedMotion ? "true" : "false");
}

bool ReducedMotion() {
  const GameManager* gm = GameManager::instance();
  return gm && gm->settings.reducedMotion;
}

}  // namespace game
