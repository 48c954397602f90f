#pragma once
// Sound bookkeeping by the game clock. The window's audio device mirrors it through
// an AudioSink; headless runs keep the same bookkeeping, so positions are testable.
#include <cstdint>
#include <vector>

#include "platform/engine/Resources.h"

namespace engine {

class AudioSource;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void voiceStarted(uint64_t voice, const AudioClip& clip, double offset, float volume,
                            bool loop) = 0;
  virtual void voiceStopped(uint64_t voice) = 0;
};

class SoundLedger {
 public:
  struct Voice {
    uint64_t id;
    const AudioSource* source;
    ClipRef clip;
    double startTime;  // game clock when the clip would have been at 0
    bool loop;
    bool main;         // started by play(), not a one-shot
    float volume = 1;  // as the source asked, before the player's volumes
  };

  uint64_t start(const AudioSource* src, const ClipRef& clip, double now, double offset, float volume,
                 bool loop, bool main);
  void stopSource(const AudioSource* src);
  void stopMain(const AudioSource* src);
  bool playing(const AudioSource* src, double now) const;
  // Position of the source's main clip, or 0.
  double position(const AudioSource* src, double now) const;
  // Drops voices that have ended.
  void prune(double now);
  const std::vector<Voice>& voices() const { return voices_; }
  void setSink(AudioSink* sink) { sink_ = sink; }

  // The player's volumes, 0 to 1: music (the looping clips) and effects (the rest). A change
  // reaches the voices already playing.
  void setVolumes(float music, float effects, double now);
  float musicVolume() const { return music_; }
  float effectsVolume() const { return effects_; }
  // What a voice sounds at, the player's volume included.
  float audible(const Voice& v) const { return v.volume * (v.loop ? music_ : effects_); }
  // The player's mute: the sound device follows it; the bookkeeping goes on.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }

 private:
  bool alive(const Voice& v, double now) const;
  std::vector<Voice> voices_;
  uint64_t next_ = 1;
  AudioSink* sink_ = nullptr;
  float music_ = 1, effects_ = 1;
  bool muted_ = false;
};

}  // namespace engine
