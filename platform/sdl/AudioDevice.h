#pragma once
// The engine's mixer heard through SDL's audio device: the mixer says when a voice starts and
// stops, and the device's callback mixes what plays.
#include <SDL.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/SoundLedger.h"
#include "platform/sdl/AudioMix.h"

namespace platform {

// A sound file (Ogg Vorbis, or WAV) converted to float samples of `channels` at `rate`; null with `error` set
// when it cannot be read or converted. Stops early once `keepGoing` turns false, with only the part converted
// so far.
std::shared_ptr<PcmClip> loadPcm(const std::string& file, int channels, int rate, std::string& error,
                                 const std::atomic<bool>* keepGoing = nullptr);

class AudioDevice : public engine::AudioSink {
 public:
  using LogFn = std::function<void(const std::string&)>;
  explicit AudioDevice(LogFn log);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // False when no device could be opened: the game goes on silent. May run on another thread
  // than the rest, before the device is handed over.
  bool open();
  // Where later lines go once the device has changed hands.
  void setLog(LogFn log) { log_ = std::move(log); }
  // The game clock, in seconds; long clips made as the device plays are decoded as they play;
  // other long clips decode on a helper and their voices join at the
  // position this clock says they have reached. Without one they join at their first offset.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  // Main thread, once a frame: starts the voices whose long clip has finished decoding.
  void poll();
  // Long clips still decoding.
  size_t decoding() const { return decoding_.size(); }
  bool isOpen() const { return device_ != 0; }

  void voiceStarted(uint64_t voice, const engine::AudioClip& clip, double offset, float volume,
                    bool loop) override;
  void voiceStopped(uint64_t voice) override;

  // Muted voices keep playing in silence, so they stay in time with the game.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // The device stops while the game clock stops.
  void setPaused(bool paused);
  // Voices playing, not those fading out after a stop.
  size_t voiceCount();

 private:
  static void callback(void* self, Uint8* stream, int len);
  std::shared_ptr<const PcmClip> load(const std::string& file);
  void dropLongClips();
  void startVoice(uint64_t voice, std::shared_ptr<const PcmClip> pcm, double offset, float volume, bool loop,
                  std::shared_ptr<PcmStream> stream = nullptr);
  bool startStream(uint64_t voice, const std::string& file, double offset, float volume, bool loop);
  double clockNow() const { return clock_ ? clock_() : 0.0; }

  struct Decoded {
    bool decoded = false;  // false: nothing wanted it any more when its turn came
    std::shared_ptr<const PcmClip> pcm;
    std::string error;
  };
  // A voice whose clip is still decoding: `startTime` is the clock reading at which it was at 0.
  struct Waiting {
    uint64_t voice;
    double startTime;
    float volume;
    bool loop;
  };
  struct Decoding {
    std::future<Decoded> result;  // none yet: starts at the next poll; the helper gets only copies
    std::shared_ptr<std::atomic<bool>> wanted;  // cleared for good when no voice waits any more
    std::vector<Waiting> voices;
  };
  void decodeLater(const std::string& file, Decoding& d);

  LogFn log_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::atomic<bool> muted_{false};
  bool paused_ = true;
  std::vector<MixVoice> voices_;  // guarded by the device lock
  SoftLimiter limiter_;           // used only by the callback
  std::map<std::string, std::shared_ptr<const PcmClip>> clips_;
  std::function<double()> clock_;
  std::map<std::string, Decoding> decoding_;  // main thread only; futures wait for their helper when dropped
};

}  // namespace platform
