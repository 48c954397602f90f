#include "platform/engine/SoundLedger.h"

#include <algorithm>
#include <cmath>

namespace engine {

uint64_t SoundLedger::start(const AudioSource* src, const ClipRef& clip, double now, double offset,
                            float volume, bool loop, bool main) {
  if (!clip) return 0;
  if (main) stopMain(src);
  Voice v{next_++, src, clip, now - offset, loop, main};
  voices_.push_back(v);
  if (sink_) sink_->voiceStarted(v.id, *clip, offset, volume, loop);
  return v.id;
}

void SoundLedger::stopSource(const AudioSource* src) {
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
