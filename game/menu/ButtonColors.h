#pragma once
#include "platform/engine/World.h"

namespace game {

// The looks of a pressable picture: plain white while usable, grey once pressed or disabled.
inline constexpr engine::Color kButtonWhite = engine::Color::rgba8(255, 255, 255, 255);
inline constexpr engine::Color kButtonGrey = engine::Color::rgba8(70, 70, 70, 255);

// The colour of an object's own picture; plain white when it has none, so a bare button works.
engine::Color OwnColor(const engine::GameObject* object);
// Paints an object's own picture; an object without one is left alone.
void PaintOwnColor(engine::GameObject* object, engine::Color color);
// Plays an audio source when there is one.
void PlayIfPresent(engine::AudioSource* source);

}  // namespace game
