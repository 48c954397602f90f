#include "tools/asset_gen/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/asset_gen/Canvas.h"

namespace assetgen {

namespace {
// Low byte first, as RIFF wants on any host: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}
// The caller must have checked that four bytes remain from `at`. The casts come before the shifts
// so that a high top byte does not land in the sign bit of an int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
}  // namespace

std::vector<uint8_t> encodeWav(const Sound& s) {
  uint32_t dataBytes = uint32_t(s.samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44 header bytes plus the data.
  put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, uint16_t(s.channels));
  put32(b, uint32_t(s.rate));
  // Bytes a second, then bytes a frame: mono at 44100 gives 88200 and 2.
  put32(b, uint32_t(s.rate * s.channels * 2));
  put16(b, uint16_t(s.channels * 2));
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataBytes);
  for (float v : s.samples) {
    // Without the clamp a sample just above 1 would wrap to a loud negative value in the cast to
    // int16_t.
    long q = std::lround(double(std::clamp(v, -1.0f, 1.0f)) * 32767.0);
    put16(b, uint16_t(int16_t(q)));
  }
  return b;
}

// Walks the chunks after the 12-byte header, skips those it does not know and returns at the first
// data chunk. The format chunk has to come before it.
Sound decodeWav(const std::vector<uint8_t>& b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    throw std::runtime_error("not a RIFF/WAVE file");
  Sound s;
  int bits = 0;
  bool haveFmt = false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    uint32_t size = get32(b, at + 4);
    size_t body = at + 8;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && body + 16 <= b.size()) {
      if (get16(b, body) != 1) throw std::runtime_error("WAV is not PCM");
      s.channels = get16(b, body + 2);
      s.rate = int(get32(b, body + 4));
      bits = get16(b, body + 14);
      haveFmt = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      if (!haveFmt || (bits != 16 && bits != 8) || s.channels < 1 || s.channels > 2 || s.rate <= 0)
        throw std::runtime_error("unsupported WAV format");
      // Streaming writers leave a placeholder size; the file's end bounds the data.
      size_t end = std::min(b.size(), body + size_t(size));
      // A lone last byte is dropped by i + 1 < end. 16-bit samples are signed, 8-bit ones unsigned
      // with silence at 128, so the two need different scaling.
      if (bits == 16)
        for (size_t i = body; i + 1 < end; i += 2)
          s.samples.push_back(float(int16_t(get16(b, i))) / 32768.0f);
      else
        for (size_t i = body; i < end; ++i) s.samples.push_back((float(b[i]) - 128.0f) / 128.0f);
      // Data cut off in mid-frame loses its partial frame: 5 stereo samples become 4.
      s.samples.resize(s.frames() * size_t(s.channels));
      return s;
    }
    // Chunks start at even offsets, and the pad byte is not counted in the size: a body of 5 bytes
    // moves on by 6.
    at = body + size_t(size) + (size & 1);
  }
  throw std::runtime_error("WAV has no data chunk");
}

Sound resampled(const Sound& s, int newRate) {
  // Returning early on an empty sound also keeps `last` below from becoming -1, which would make
  // the clamp's range invalid.
  if (s.rate == newRate || s.frames() == 0) {
    Sound c = s;
    c.rate = newRate;
    return c;
  }
  Sound out;
  out.rate = newRate;
  out.channels = s.channels;
  size_t n = size_t(double(s.frames()) * newRate / s.rate);
  out.samples.resize(n * size_t(s.channels));
  // Source frames per output frame: 2 when going from 48000 to 24000.
  double step = double(s.rate) / newRate;
  long last = long(s.frames()) - 1;
  for (size_t i = 0; i < n; ++i) {
    double pos = double(i) * step;
    long i0 = long(pos);
    double t = pos - double(i0);
    for (int c = 0; c < s.channels; ++c) {
      // The four neighbours reach past both ends, where the first or last frame is repeated.
      auto at = [&](long k) {
        return double(s.samples[size_t(std::clamp(k, 0L, last)) * size_t(s.channels) + size_t(c)]);
      };
      // Catmull-Rom through four neighbours.
      double p0 = at(i0 - 1), p1 = at(i0), p2 = at(i0 + 1), p3 = at(i0 + 2);
      // At t = 0 this is exactly p1. Between samples the curve can overshoot its neighbours, so
      // peaks may grow a little.
      double v =
          p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
      out.samples[i * size_t(s.channels) + size_t(c)] = float(v);
    }
  }
  return out;
}

Sound sped(const Sound& s, double factor) {
  if (factor <= 0 || std::fabs(factor - 1) < 1e-9) return s;
  Sound t = s;
  // Only the rate label changes here; resampling back to the real rate does the work. Factor 2 at
  // 44100 claims 88200, so half the frames come out, an octave higher.
  t.rate = int(std::lround(s.rate * factor));
  Sound out = resampled(t, s.rate);
  return out;
}

void trimSilence(Sound& s, float threshold) {
  // `first` starts at n, which afterwards means that no sample passed the threshold.
  size_t n = s.frames(), first = n, last = 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < s.channels; ++c)
      if (std::fabs(s.samples[i * size_t(s.channels) + size_t(c)]) > threshold) {
        first = std::min(first, i);
        last = std::max(last, i);
      }
  if (first >= n) {
    s.samples.clear();
    return;
  }
  // Ten milliseconds are kept on both sides (441 frames at 44100) so that soft onsets and tails
  // are not cut hard.
  size_t pad = size_t(s.rate / 100);
  first = first > pad ? first - pad : 0;
  last = std::min(n - 1, last + pad);
  s.samples = std::vector<float>(s.samples.begin() + long(first * size_t(s.channels)),
                                 s.samples.begin() + long((last + 1) * size_t(s.channels)));
}

void normalize(Sound& s, float peak) {
  float m = 0;
  for (float v : s.samples) m = std::max(m, std::fabs(v));
  // Near silence is left alone: dividing by such a peak would blow up noise, or divide by zero.
  if (m < 1e-6f) return;
  for (float& v : s.samples) v *= peak / m;
}

void fadeEdges(Sound& s, double inSeconds, double outSeconds) {
  size_t n = s.frames(), fi = size_t(inSeconds * s.rate), fo = size_t(outSeconds * s.rate);
  for (size_t i = 0; i < n; ++i) {
    double g = 1;
    if (fi && i < fi) g = double(i) / double(fi);
    // Written as a sum because n - fo would wrap when the fade is longer than the sound. With n =
    // 100 and fo = 10, frame 91 gets 0.9 and frame 99 gets 0.1. Where both fades overlap the
    // smaller gain counts.
    if (fo && i + fo > n) g = std::min(g, double(n - i) / double(fo));
    for (int c = 0; c < s.channels; ++c) s.samples[i * size_t(s.channels) + size_t(c)] *= float(g);
  }
}

double loudness(const Sound& s) {
  const size_t window = size_t(std::max(1, s.rate / 20)) * size_t(std::max(s.channels, 1));
  std::vector<double> levels;
  for (size_t at = 0; at + window <= s.samples.size(); at += window) {
    double e = 0;
    for (size_t i = at; i < at + window; ++i) e += double(s.samples[i]) * s.samples[i];
    levels.push_back(10 * std::log10(e / double(window) + 1e-12));
  }
  if (levels.empty()) return -120;
  std::sort(levels.rbegin(), levels.rend());
  size_t n = std::max<size_t>(1, levels.size() / 3);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += levels[i];
  return sum / double(n);
}

void capLoudness(Sound& s, double targetDb) {
  double over = loudness(s) - targetDb;
  if (over <= 0) return;
  const float g = float(std::pow(10.0, -over / 20));
  for (float& v : s.samples) v *= g;
}

Sound toStereo(const Sound& mono) {
  if (mono.channels == 2) return mono;
  Sound out;
  out.rate = mono.rate;
  out.channels = 2;
  out.samples.reserve(mono.samples.size() * 2);
  for (float v : mono.samples) {
    out.samples.push_back(v);
    out.samples.push_back(v);
  }
  return out;
}

double noteFrequency(const std::string& name) {
  if (name.empty()) throw std::invalid_argument("empty note name");
  if ((name[0] >= '0' && name[0] <= '9') || name[0] == '.') {
    size_t used = 0;
    double v = std::stod(name, &used);
    // stod stops at the first character it cannot use, so "440x" is only caught by comparing
    // `used`.
    if (used != name.size() || v <= 0) throw std::invalid_argument("bad frequency \"" + name + "\"");
    return v;
  }
  static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') throw std::invalid_argument("bad note \"" + name + "\"");
  int semi = semis[letter - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#')
    semi++, i++;
  else if (i < name.size() && name[i] == 'b')
    semi--, i++;
  if (i >= name.size()) throw std::invalid_argument("note needs an octave: \"" + name + "\"");
  size_t used = 0;
  int octave = std::stoi(name.substr(i), &used);
  if (used != name.size() - i) throw std::invalid_argument("bad note \"" + name + "\"");
  // A4 gives 5 * 12 + 9 = 69, hence 440 Hz, and C#5 gives 73, about 554 Hz. A flat C or sharp B
  // runs into the neighbouring octave by itself: Cb4 is 59, the same as B3.
  int midi = (octave + 1) * 12 + semi;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {
// The correction that rounds off a step of the waveform at phase 0, so that square and saw waves
// carry no partials above half the sample rate (which fold back as harsh, clicky noise).
double polyBlep(double t, double dt) {
  if (dt <= 0) return 0;
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}
}  // namespace

void renderVoice(const Voice& v, std::vector<float>& out, int rate) {
  // Every note fades in and out, however short its recipe makes the edges.
  const double attack = std::max(v.attack, 0.0015), release = std::max(v.release, 0.004);
  size_t start = size_t(std::max(0.0, v.start) * rate);
  size_t held = size_t(v.length * rate), total = held + size_t(release * rate);
  if (out.size() < start + total) out.resize(start + total, 0.0f);
  Rng rng(v.seed);
  double phase = 0, lp = 0, noiseFrom = 0, noiseTo = rng.uniform() * 2 - 1;
  double alpha = v.lowpass > 0 ? 1 - std::exp(-2 * M_PI * v.lowpass / rate) : 1;
  const double duty = std::clamp(v.duty, 0.05, 0.95);
  for (size_t i = 0; i < total; ++i) {
    double t = double(i) / rate;
    double frac = v.length > 0 ? std::min(1.0, t / v.length) : 1;
    double f = v.freqEnd > 0 ? v.freq * std::pow(v.freqEnd / v.freq, frac) : v.freq;
    if (v.vibratoRate > 0) f *= 1 + v.vibratoDepth * std::sin(2 * M_PI * v.vibratoRate * t);
    const double dt = f / rate;
    phase += dt;
    bool wrapped = phase >= 1;
    phase -= std::floor(phase);
    double s = 0;
    if (v.wave == "sine") {
      s = std::sin(2 * M_PI * phase);
    } else if (v.wave == "square") {
      s = phase < duty ? 1.0 : -1.0;
      s += polyBlep(phase, dt) - polyBlep(std::fmod(phase + 1 - duty, 1.0), dt);
      // Centred: a pulse narrower than half its period would otherwise sit off zero.
      s = 0.8 * (s - (2 * duty - 1));
    } else if (v.wave == "saw") {
      s = 2 * phase - 1 - polyBlep(phase, dt);
    } else if (v.wave == "triangle") {
      s = 4 * std::fabs(phase - 0.5) - 1;
    } else if (v.freq >= rate / 2.0) {
      s = rng.uniform() * 2 - 1;
    } else {
      // Noise drawn once per oscillator cycle and joined smoothly, so `freq` colours it (low
      // freq = rumble) without the steps of a held value.
      if (wrapped) noiseFrom = noiseTo, noiseTo = rng.uniform() * 2 - 1;
      s = noiseFrom + (noiseTo - noiseFrom) * phase;
    }
    double env;
    if (t < attack)
      env = t / attack;
    else if (t < attack + v.decay)
      env = 1 - (1 - v.sustain) * (t - attack) / v.decay;
    else
      env = v.sustain;
    if (i >= held) env *= 1 - double(i - held) / std::max<double>(1, double(total - held));
    lp += alpha * (s - lp);
    out[start + i] += float(lp * env * v.volume);
  }
}

void removeOffset(Sound& s, bool loop) {
  const size_t n = s.frames(), ch = size_t(std::max(s.channels, 1));
  if (n == 0) return;
  // A one-pole high-pass at 20 Hz: below anything heard, it takes away what sits off zero.
  const double a = std::exp(-2 * M_PI * 20.0 / s.rate);
  for (size_t c = 0; c < ch; ++c) {
    double x1 = 0, y1 = 0;
    // A loop is filtered twice over, the first pass only to settle the filter, so that its end
    // runs into its start as before.
    for (int pass = loop ? 0 : 1; pass < 2; ++pass)
      for (size_t i = 0; i < n; ++i) {
        float& v = s.samples[i * ch + c];
        double y = a * (y1 + double(v) - x1);
        x1 = v, y1 = y;
        if (pass == 1) v = float(y);
      }
    double mean = 0;
    for (size_t i = 0; i < n; ++i) mean += s.samples[i * ch + c];
    mean /= double(n);
    for (size_t i = 0; i < n; ++i) s.samples[i * ch + c] -= float(mean);
  }
}

void addEcho(std::vector<float>& mono, int rate, double delay, double feedback, int taps) {
  size_t d = size_t(delay * rate);
  if (d == 0 || taps <= 0) return;
  size_t n = mono.size();
  mono.resize(n + d * size_t(taps), 0.0f);
  // Taps read this copy; reading `mono` would echo the earlier taps again when the delay is
  // shorter than the sound. With feedback 0.5 the taps come at 0.5, 0.25, 0.125.
  std::vector<float> dry = mono;
  double g = 1;
  for (int t = 1; t <= taps; ++t) {
    g *= feedback;
    for (size_t i = 0; i < n; ++i) mono[i + d * size_t(t)] += float(dry[i] * g);
  }
}

}  // namespace assetgen
