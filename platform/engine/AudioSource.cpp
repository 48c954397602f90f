// A clip played on the world's mixer.
#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void AudioSource::awake() {
  // Loads by path only when no clip is held, so one given through setClip is kept.
  if (!clip_ && !clipPath_.empty()) clip_ = world().resources().clip(clipPath_);
  if (playOnAwake) play();
}

// The ledger knows the sounds by this object's address, so they are stopped before it goes away.
void AudioSource::onDestroy() { world().soundLedger().stopSource(this); }
void AudioSource::onDisable() { world().soundLedger().stopSource(this); }

void AudioSource::describe(Fields& f) {
  std::string path = clipPath_;
  f.field("clip", path);
  if (f.loading() && path != clipPath_) {
    clipPath_ = path;
    // Dropping the old clip makes the next awake or play load the one at the new path; an
    // unchanged path keeps the loaded clip.
    clip_.reset();
  }
  ENGINE_FIELD(f, volume);
  ENGINE_FIELD(f, loop);
  ENGINE_FIELD(f, playOnAwake);
  ENGINE_FIELD(f, mute);
  if (!f.loading()) {
    bool playing = isPlaying();
    double t = time();
    double len = clipLength();
    f.field("isPlaying", playing);
    f.field("time", t);
    f.field("length", len);
  }
}

void AudioSource::setClip(const std::string& path) {
  clipPath_ = path;
  clip_ = path.empty() ? nullptr : world().resources().clip(path);
}

void AudioSource::setClip(ClipRef c) {
  clip_ = std::move(c);
  // The path follows the clip, so a null clip clears both and play cannot reload the earlier one.
  clipPath_ = clip_ ? clip_->path : std::string();
}

double AudioSource::clipLength() const { return clip_ ? clip_->length : 0.0; }

void AudioSource::play() {
  if (!clip_ && !clipPath_.empty()) clip_ = world().resources().clip(clipPath_);
  // A muted source still starts its clip, at volume 0.
  world().soundLedger().start(this, clip_, world().time(), 0.0, mute ? 0.0f : volume, loop, true);
}

void AudioSource::playOneShot(const ClipRef& c, float volumeScale) {
  world().soundLedger().start(this, c, world().time(), 0.0, mute ? 0.0f : volume * volumeScale, false, false);
}

void AudioSource::stop() { world().soundLedger().stopSource(this); }

bool AudioSource::isPlaying() const { return world().soundLedger().playing(this, world().time()); }

double AudioSource::time() const { return world().soundLedger().position(this, world().time()); }

// Seeking starts the clip at the new position even if it was not playing, and does nothing until a
// clip is loaded. On a 4 s clip, 9 becomes 1 when looping and 4 when not; negative times become 0.
void AudioSource::setTime(double t) {
  if (!clip_) return;
  double len = clip_->length;
  if (t < 0) t = 0;
  if (len > 0 && t > len) t = loop ? std::fmod(t, len) : len;
  world().soundLedger().start(this, clip_, world().time(), t, mute ? 0.0f : volume, loop, true);
}

}  // namespace engine
