#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

// Float samples, interleaved when stereo.
struct Sound {
  int rate = kSampleRate;
  int channels = 1;
  std::vector<float> samples;

  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
  double seconds() const { return rate ? double(frames()) / rate : 0; }
};

// 16-bit PCM RIFF bytes; the data chunk holds exactly the sound's frames.
std::vector<uint8_t> encodeWav(const Sound& s);
// Reads 8/16-bit PCM mono or stereo; throws std::runtime_error on anything else.
Sound decodeWav(const std::vector<uint8_t>& bytes);

Sound resampled(const Sound& s, int newRate);
// Plays `factor` times faster (higher pitch, shorter) by resampling.
Sound sped(const Sound& s, double factor);
void trimSilence(Sound& s, float threshold);
void normalize(Sound& s, float peak);
void fadeEdges(Sound& s, double inSeconds, double outSeconds);
// Takes away what sits off zero (below 20 Hz); a loop stays seamless.
void removeOffset(Sound& s, bool loop);
// How loud a sound is while it sounds: the mean level in dB of its loudest third of 50 ms
// windows (a short click and a long call compare by what is heard, not by their silences).
double loudness(const Sound& s);
// Turns a sound down to `targetDb` of loudness when it is louder.
void capLoudness(Sound& s, double targetDb);
Sound toStereo(const Sound& mono);

// Frequency of a note name ("A4", "C#5", "Eb3") or of a number given as text; throws on junk.
double noteFrequency(const std::string& name);

// One oscillator voice with an ADSR envelope, mixed into `out` (mono) at `start` seconds.
struct Voice {
  std::string wave = "sine";       // sine, square, saw, triangle, noise
  double freq = 440, freqEnd = 0;  // freqEnd > 0 sweeps exponentially over the length
  double start = 0, length = 0.2;
  double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.05;
  double volume = 0.5, duty = 0.5;
  double vibratoRate = 0, vibratoDepth = 0;  // depth as a fraction of the frequency
  double lowpass = 0;                        // one-pole cut-off in Hz, 0 for none
  uint64_t seed = 1;
};
void renderVoice(const Voice& v, std::vector<float>& out, int rate = kSampleRate);

void addEcho(std::vector<float>& mono, int rate, double delay, double feedback, int taps);

}  // namespace assetgen
