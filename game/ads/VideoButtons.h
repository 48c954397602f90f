#pragma once
// What the video buttons of the videos scene and of the coins panel share: their two looks,
// the bonus counts and the counter of watched videos.
#include "platform/engine/World.h"

namespace game {

class AdsController;

inline constexpr engine::Color kVideoButtonEnabled = engine::Color::rgba8(255, 255, 255, 255);
inline constexpr engine::Color kVideoButtonDimmed = engine::Color::rgba8(255, 255, 255, 70);

// The counts of watched videos that earn a bonus egg.
bool IsVideoMilestone(int count);

// A video button is usable while its picture's alpha is exactly 1; one without a picture always is.
bool IsVideoButtonEnabled(const engine::GameObject* button);
// Paints a button's picture; a missing object or picture is left alone.
void PaintVideoButton(engine::GameObject* button, engine::Color color);

// Sets the digit a `StageNumbers` object shows (-1 shows nothing); a missing object is skipped.
void ShowVideoDigit(engine::GameObject* digit, int value);

// Writes `count` on the three counter digits (units first) and slides their group so that the
// number stays centred: x -0.39 below 10, -0.15 up to 99, 0 from 100 on; the group keeps its y.
void ShowVideoCount(int count, engine::GameObject* number1, engine::GameObject* number2,
                    engine::GameObject* number3, engine::GameObject* numbers);

// Whether a rewarded video is ready; an ads controller that fails counts as none.
bool VideoLoaded(const engine::Component& caller, AdsController* ads);

}  // namespace game
