#pragma once
// Mixing the playing voices into one buffer of interleaved float samples. Pure, so the audio
// device's callback and the tests run the same code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The rate the game's sounds are made at.
inline constexpr int kSoundRate = 44100;

// A 16-bit sample as the mix's -1..1.
inline constexpr float kSampleScale = 1.0f / 32768.0f;

// A clip already converted to the device's rate and channel count; kept in 16 bits, as the
// files hold it. Music is not held at all: its voice reads it as it plays (see PcmStream), and
// its clip only says how it is made.
struct PcmClip {
  std::vector<int16_t> samples;  // interleaved
  int channels = 2;
  int rate = kSoundRate;
  size_t length = 0;  // frames of a clip read as it plays, whose samples are not held
  size_t frames() const {
    if (samples.empty()) return length;
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
};

// A clip's samples read as they play, a piece at a time, in the clip's channels.
class PcmStream {
 public:
  PcmStream() = default;
  virtual ~PcmStream() = default;
  PcmStream(const PcmStream&) = delete;
  PcmStream& operator=(const PcmStream&) = delete;
  // Up to `frames` interleaved frames, held until the next call; `got` says how many, fewer only
  // at the end.
  virtual const int16_t* read(size_t frames, size_t& got) = 0;
  // Reading goes on from this frame; false when it cannot.
  virtual bool seek(size_t frame) = 0;
};

struct MixVoice {
  uint64_t id = 0;
  std::shared_ptr<const PcmClip> clip;
  size_t frame = 0;  // next frame to play
  float volume = 1.0f;
  bool loop = false;
  float fade = 1.0f;      // 0..1, times the volume
  float fadeStep = 0.0f;  // change of `fade` a frame: above 0 fading in, below 0 fading out to its end
  // Reads the clip as it plays, at `frame`, when the clip holds no samples.
  std::shared_ptr<PcmStream> stream = nullptr;
};

// Music fades in and out over this, so that a scene change cross-fades one piece into the next;
// an effect stopped early and a clip that joins part-way through fade over a few milliseconds,
// so that neither starts or ends with a step.
inline constexpr float kLoopFadeSeconds = 0.3f;
inline constexpr float kStopFadeSeconds = 0.015f;
inline constexpr float kJoinFadeSeconds = 0.005f;

inline void fadeIn(MixVoice& v, float seconds, int rate) {
  v.fade = 0.0f;
  v.fadeStep = 1.0f / std::max(1.0f, seconds * static_cast<float>(rate));
}
// The voice plays on, quieter, and is dropped once silent.
inline void fadeOut(MixVoice& v, float seconds, int rate) {
  v.fadeStep = -1.0f / std::max(1.0f, seconds * static_cast<float>(rate));
}

// The frame at which a clip started `offset` seconds in begins; looping clips wrap, others may
// land past the end (and then play nothing).
inline size_t startFrame(const PcmClip& clip, double offset, bool loop) {
  if (!(offset > 0.0)) return 0;
  double f = std::floor(offset * clip.rate);
  size_t n = clip.frames();
  if (loop && n > 0) return static_cast<size_t>(std::fmod(f, static_cast<double>(n)));
  return f >= static_cast<double>(n) ? n : static_cast<size_t>(f);
}

// The whole mix is turned down by this much, so that a burst, a voice, coins and music at once
// stay below full scale and the limiter only has to shave the loudest moments.
inline constexpr float kMixHeadroom = 0.5f;

// Rides the gain of the mix down when its peaks pass `threshold` (at once, so nothing gets
// through) and back up over `releaseSeconds`, so loud moments are turned down smoothly instead of
// being flattened at full scale. The gain carries over from one buffer to the next.
struct SoftLimiter {
  float threshold = 0.85f;
  float releaseSeconds = 0.15f;
  float gain = 1.0f;

  void process(float* buf, size_t frames, int channels, int rate) {
    const size_t ch = static_cast<size_t>(std::max(channels, 1));
    const float release = 1.0f - std::exp(-1.0f / (std::max(rate, 1) * releaseSeconds));
    for (size_t f = 0; f < frames; ++f) {
      float* frame = buf + f * ch;
      float peak = 0.0f;
      for (size_t c = 0; c < ch; ++c) peak = std::max(peak, std::fabs(frame[c]));
      float wanted = peak > threshold ? threshold / peak : 1.0f;
      gain = wanted < gain ? wanted : gain + (wanted - gain) * release;
      for (size_t c = 0; c < ch; ++c) frame[c] *= gain;
    }
  }
};

// Writes `frames` frames of `channels` channels into `out`: the sum of all voices times `gain`,
// through `limiter` when one is given, and clamped to -1..1. Voices advance whatever the gain (so
// muting keeps them in time) and those that have played to their end or faded out are dropped.
inline void mixVoices(float* out, size_t frames, int channels, std::vector<MixVoice>& voices, float gain,
                      SoftLimiter* limiter = nullptr, int rate = kSoundRate) {
  const size_t ch = static_cast<size_t>(std::max(channels, 1));
  std::fill(out, out + frames * ch, 0.0f);
  for (auto& v : voices) {
    if (!v.clip || v.clip->channels != channels) {
      v.frame = SIZE_MAX;
      continue;
    }
    const bool streamed = v.clip->samples.empty() && v.stream;
    size_t n = streamed || !v.clip->samples.empty() ? v.clip->frames() : 0;
    const int16_t* src = v.clip->samples.data();
    const float g = v.volume * gain * kSampleScale;
    size_t done = 0;
    bool faded = false, wrapped = false;
    while (done < frames && n > 0) {
      if (v.frame >= n) {
        // A stream that gives nothing after going back to its start would spin here.
        if (!v.loop || wrapped || (streamed && !v.stream->seek(0))) break;
        v.frame = 0;
      }
      size_t run = std::min(frames - done, n - v.frame);
      const int16_t* s = src + v.frame * ch;
      if (streamed) {
        size_t got = 0;
        s = v.stream->read(run, got);
        wrapped = got == 0 && v.frame == 0;
        // Shorter than its clip said: it ends (or wraps) where its samples do.
        if (got < run) n = v.frame + got, run = got;
      }
      float* d = out + done * ch;
      if (v.fadeStep != 0.0f) {
        size_t f = 0;
        for (; f < run && v.fadeStep != 0.0f; ++f) {
          v.fade = std::clamp(v.fade + v.fadeStep, 0.0f, 1.0f);
          for (size_t c = 0; c < ch; ++c) d[f * ch + c] += static_cast<float>(s[f * ch + c]) * g * v.fade;
          if (v.fade >= 1.0f && v.fadeStep > 0.0f) v.fadeStep = 0.0f;
          if (v.fade <= 0.0f) break;
        }
        if (v.fade <= 0.0f) {
          faded = true;
          break;
        }
        s += f * ch, d += f * ch;
        const float gf = g * v.fade;
        if (gf != 0.0f)
          for (size_t i = 0; i < (run - f) * ch; ++i) d[i] += static_cast<float>(s[i]) * gf;
      } else if (g != 0.0f) {
        const float gf = g * v.fade;
        for (size_t i = 0; i < run * ch; ++i) d[i] += static_cast<float>(s[i]) * gf;
      }
      v.frame += run;
      done += run;
    }
    if (n == 0 || faded || (streamed && !v.loop && v.frame >= n)) v.frame = SIZE_MAX;
  }
  if (limiter) limiter->process(out, frames, channels, rate);
  for (size_t i = 0; i < frames * ch; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  voices.erase(std::remove_if(voices.begin(), voices.end(),
                              [](const MixVoice& v) {
                                return !v.clip || v.frame == SIZE_MAX ||
                                       (!v.loop && v.frame >= v.clip->frames());
                              }),
               voices.end());
}

}  // namespace platform
