/*
 * Tracks voices against the game clock and mirrors starts and stops to the sink when one is set.
 * Each voice keeps the clock time at which its clip would have been at zero, so position and end
 * come from subtraction alone. Voices that run out are erased by prune() without a call to the
 * sink.
 */
#include "platform/engine/SoundLedger.h"

#include <algorithm>
#include <cmath>

namespace engine {

uint64_t SoundLedger::start(const AudioSource* src, const ClipRef& clip, double now, double offset,
                            float volume, bool loop, bool main) {
  if (!clip) return 0;
  if (main) stopMain(src);
  // Started at clock 10 with offset 2, startTime is 8, so at clock 11 the position is 3.
  Voice v{next_++, src, clip, now - offset, loop, main, volume};
  voices_.push_back(v);
  if (sink_) sink_->voiceStarted(v.id, *clip, offset, audible(v), loop);
  return v.id;
}

void SoundLedger::setVolumes(float music, float effects, double now) {
  // NaN would pass through clamp, so a volume that is not finite becomes 1.
  auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f; };
  music = unit(music);
  effects = unit(effects);
  if (music == music_ && effects == effects_) return;
  music_ = music;
  effects_ = effects;
  if (!sink_) return;
  // The device takes a voice's volume when it starts: each live one starts again where it is.
  for (const Voice& v : voices_) {
    // An ended voice may still await prune(); restarting it would ask for an offset past its end.
    if (!alive(v, now)) continue;
    double at = now - v.startTime;
    // A loop's elapsed time keeps growing: 7 seconds into a 3 second clip is offset 1.
    if (v.loop && v.clip->length > 0) at = std::fmod(at, v.clip->length);
    sink_->voiceStopped(v.id);
    sink_->voiceStarted(v.id, *v.clip, at, audible(v), v.loop);
  }
}

void SoundLedger::stopSource(const AudioSource* src) {
  // The sink hears of the stops first, while the ids are still in the list.
  for (auto& v : voices_)
    if (v.source == src && sink_) sink_->voiceStopped(v.id);
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == src; }),
      voices_.end());
}

void SoundLedger::stopMain(const AudioSource* src) {
  for (auto& v : voices_)
    if (v.source == src && v.main && sink_) sink_->voiceStopped(v.id);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.source == src && v.main; }),
                voices_.end());
}

bool SoundLedger::alive(const Voice& v, double now) const {
  // A 2 second clip started at 5 without looping is over from clock 7 on.
  return v.loop || now - v.startTime < v.clip->length;
}

bool SoundLedger::playing(const AudioSource* src, double now) const {
  for (auto& v : voices_)
    if (v.source == src && alive(v, now)) return true;
  return false;
}

double SoundLedger::position(const AudioSource* src, double now) const {
  for (auto& v : voices_) {
    if (v.source != src || !v.main || !alive(v, now)) continue;
    double t = now - v.startTime;
    if (v.loop && v.clip->length > 0) t = std::fmod(t, v.clip->length);
    return t;
  }
  return 0.0;
}

void SoundLedger::prune(double now) {
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return !alive(v, now); }),
      voices_.end());
}

}  // namespace engine
