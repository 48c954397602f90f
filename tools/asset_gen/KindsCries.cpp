// The "cry" kind: an animal's call synthesised from parts. Voiced calls are harmonics of a pitch
// that moves, shaped by formants that move (mammals, birds, frogs); whistles are near-pure tones;
// noise goes through the same formants (hisses, snorts, breath); bubbles rise in pitch as they
// pop (fish); clicks ring for a moment at their own pitch (crabs, dolphins, insects).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/asset_gen/Kinds.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A list of values spread evenly over 0..1, read at t by linear steps (in log for frequencies).
struct Contour {
  std::vector<double> v;
  bool logScale = false;
  double at(double t) const {
    if (v.empty()) return 0;
    if (v.size() == 1) return v[0];
    double x = std::clamp(t, 0.0, 1.0) * double(v.size() - 1);
    size_t i = std::min(size_t(x), v.size() - 2);
    double f = x - double(i);
    if (logScale) return v[i] * std::pow(v[i + 1] / v[i], f);
    return v[i] + (v[i + 1] - v[i]) * f;
  }
};

Contour contour(const Params& p, const char* key, std::vector<float> dflt, bool logScale, double lo,
                double hi) {
  Contour c;
  c.logScale = logScale;
  // One number holds still; a list moves.
  std::vector<float> values =
      p.has(key) && p.raw(key).is_number() ? std::vector<float>{p.num(key, 0)} : p.nums(key, std::move(dflt));
  for (float x : values) {
    if (!(x >= lo && x <= hi))
      throw RecipeError(std::string("field '") + key + "' values must be " + std::to_string(int(lo)) + ".." +
                        std::to_string(int(hi)));
    c.v.push_back(x);
  }
  if (c.v.empty()) throw RecipeError(std::string("field '") + key + "' must not be empty");
  return c;
}

// Formant sets over time: [[f1, f2, ...], ...], each a list of centre frequencies in Hz.
struct Formants {
  std::vector<std::vector<double>> sets;
  double width = 0.12;  // bandwidth as a share of the centre frequency
  std::vector<double> at(double t) const {
    if (sets.empty()) return {};
    if (sets.size() == 1) return sets[0];
    double x = std::clamp(t, 0.0, 1.0) * double(sets.size() - 1);
    size_t i = std::min(size_t(x), sets.size() - 2);
    double f = x - double(i);
    std::vector<double> out(sets[i].size());
    for (size_t k = 0; k < out.size(); ++k) out[k] = sets[i][k] * std::pow(sets[i + 1][k] / sets[i][k], f);
    return out;
  }
  // Gain of the vocal tract at `hz`: 1 at a formant's centre, falling away from it.
  static double gain(const std::vector<double>& centres, double width, double hz) {
    if (centres.empty()) return 1;
    double g = 0.015;
    for (size_t k = 0; k < centres.size(); ++k) {
      double half = centres[k] * width / 2 + 30;
      double d = (hz - centres[k]) / half;
      g += (k == 0 ? 1.0 : 0.7) / (1 + d * d);
    }
    return g;
  }
};

Formants formants(const Params& p, double scale) {
  Formants f;
  f.width = p.num("width", 0.12f);
  if (f.width < 0.02 || f.width > 1) throw RecipeError("field 'width' must be 0.02..1");
  if (!p.has("formants")) return f;
  const auto& raw = p.raw("formants");
  auto bad = [] { return RecipeError("field 'formants' must be a list of lists of frequencies (Hz)"); };
  if (!raw.is_array()) throw bad();
  for (const auto& set : raw) {
    if (!set.is_array() || set.empty()) throw bad();
    std::vector<double> s;
    for (const auto& x : set) {
      if (!x.is_number() || x.get<double>() < 50 || x.get<double>() > 16000) throw bad();
      s.push_back(x.get<double>() * scale);
    }
    if (!f.sets.empty() && s.size() != f.sets[0].size()) throw bad();
    f.sets.push_back(std::move(s));
  }
  return f;
}

// A two-pole band-pass, retuned as its centre moves.
struct BandPass {
  double b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void tune(double hz, double q, int rate) {
    double w = 2 * kPi * std::min(hz, rate * 0.45) / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  }
  double run(double x) {
    double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Raised-cosine edges over `attack` and `release` seconds of a syllable `len` long.
double edges(double t, double len, double attack, double release) {
  double g = 1;
  if (t < attack) g = 0.5 - 0.5 * std::cos(kPi * t / attack);
  if (t > len - release) g = std::min(g, 0.5 - 0.5 * std::cos(kPi * std::max(0.0, len - t) / release));
  return g;
}

struct Part {
  std::string source;
  double start = 0, length = 0.3, gap = 0.1, volume = 1, attack = 0.02, release = 0.05;
  int syllables = 1;
  double drift = 1;  // pitch factor from one syllable to the next
  double vary = 0;   // random spread of each syllable's pitch, as a share
  Contour pitch, amp;
  Formants tract;
  double tilt = 1, breath = 0, rough = 0;
  double vibratoRate = 0, vibratoDepth = 0, tremoloRate = 0, tremoloDepth = 0;
  std::vector<double> harmonics;  // whistles: the partials' levels
  double lowpass = 0, highpass = 0;
  // Bubbles and clicks.
  int count = 6;
  double rise = 1, life = 0.05;
};

Part readPart(const Params& p, double pitchScale, double speed) {
  Part c;
  c.source = p.str("source", "voiced");
  static const char* sources[] = {"voiced", "whistle", "noise", "bubbles", "clicks"};
  if (std::find_if(std::begin(sources), std::end(sources), [&](const char* s) { return c.source == s; }) ==
      std::end(sources))
    throw RecipeError("field 'source' must be voiced, whistle, noise, bubbles or clicks");
  c.start = p.num("start", 0) / speed;
  c.length = p.num("length", 0.3f) / speed;
  c.gap = p.num("gap", 0.1f) / speed;
  c.syllables = p.integer("syllables", 1);
  c.volume = p.num("volume", 1);
  c.attack = p.num("attack", 0.02f) / speed;
  c.release = p.num("release", 0.05f) / speed;
  if (c.length <= 0 || c.length > 6 || c.start < 0 || c.start > 10 || c.gap < 0 || c.gap > 3 ||
      c.syllables < 1 || c.syllables > 40 || c.attack < 0 || c.release < 0)
    throw RecipeError("length 0..6 s, start 0..10 s, gap 0..3 s, syllables 1..40, attack and release >= 0");
  c.attack = std::clamp(c.attack, 0.002, c.length / 2);
  c.release = std::clamp(c.release, 0.004, c.length / 2);
  c.drift = p.num("drift", 1);
  c.vary = p.num("vary", 0);
  c.pitch = contour(p, "pitch", {200}, true, 10, 16000);
  for (double& v : c.pitch.v) v = std::min(v * pitchScale, 18000.0);
  c.amp = contour(p, "amp", {1}, false, 0, 4);
  // Formants follow the pitch only part of the way: a smaller animal of a kind, not a chipmunk.
  c.tract = formants(p, std::sqrt(pitchScale));
  c.tilt = p.num("tilt", 1);
  c.breath = p.num("breath", 0);
  c.rough = p.num("rough", 0);
  auto vib = p.nums("vibrato", {0, 0}), trem = p.nums("tremolo", {0, 0});
  if (vib.size() != 2 || trem.size() != 2) throw RecipeError("'vibrato' and 'tremolo' are [rate, depth]");
  c.vibratoRate = vib[0], c.vibratoDepth = vib[1], c.tremoloRate = trem[0] * speed, c.tremoloDepth = trem[1];
  for (float h : p.nums("harmonics", {1})) c.harmonics.push_back(h);
  c.lowpass = p.num("lowpass", 0), c.highpass = p.num("highpass", 0);
  c.count = p.integer("count", 6);
  c.rise = p.num("rise", 1);
  c.life = p.num("life", 0.05f) / speed;
  if (c.count < 1 || c.count > 200 || c.life <= 0 || c.life > 1)
    throw RecipeError("count 1..200, life 0..1 s");
  return c;
}

// Slow random wobble in -1..1, smooth at `hz`: what makes a voice rough and alive.
struct Wobble {
  Rng rng;
  double from = 0, to = 0, phase = 1;
  explicit Wobble(uint64_t seed) : rng(seed) {}
  double next(double hz, int rate) {
    phase += hz / rate;
    if (phase >= 1) phase -= std::floor(phase), from = to, to = rng.uniform() * 2 - 1;
    double s = 0.5 - 0.5 * std::cos(kPi * phase);
    return from + (to - from) * s;
  }
};

// One syllable of a voiced call, a whistle or shaped noise, added into out at `at`.
void syllable(const Part& c, double at, double pitchFactor, std::vector<float>& out, int rate,
              uint64_t seed) {
  const size_t n = size_t(c.length * rate), first = size_t(at * rate);
  if (out.size() < first + n) out.resize(first + n, 0.0f);
  Rng rng(seed);
  Wobble jitter(seed * 3 + 1), shimmer(seed * 5 + 2);
  double phase = 0;  // of the fundamental; harmonic k is at k times it
  std::vector<double> levels;
  std::vector<BandPass> bands;
  double subPhase = 0;
  const bool voiced = c.source == "voiced", whistle = c.source == "whistle";
  const double hpA = c.highpass > 0 ? std::exp(-2 * kPi * c.highpass / rate) : 0;
  const double lpA = c.lowpass > 0 ? 1 - std::exp(-2 * kPi * c.lowpass / rate) : 1;
  double hpX = 0, hpY = 0, lp = 0;
  std::vector<double> centres;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate, u = t / c.length;
    if (i % 32 == 0) {
      centres = c.tract.at(u);
      // Two band-passes in a row a formant: steep sides, so breath stays near its formants.
      if (bands.size() != 2 * centres.size()) bands.assign(2 * centres.size(), BandPass{});
      for (size_t k = 0; k < bands.size(); ++k) bands[k].tune(centres[k / 2], 0.7 / c.tract.width, rate);
    }
    double f0 = c.pitch.at(u) * pitchFactor;
    f0 *= 1 + c.vibratoDepth * std::sin(2 * kPi * c.vibratoRate * t);
    f0 *= 1 + 0.03 * c.rough * jitter.next(60, rate) + 0.004 * jitter.next(9, rate);
    double s = 0;
    if (voiced || whistle) {
      if (i % 32 == 0) {
        levels.clear();
        size_t count = whistle ? c.harmonics.size() : size_t(std::min(64.0, 9000.0 / std::max(f0, 1.0)));
        for (size_t k = 1; k <= count; ++k) {
          double hz = f0 * double(k);
          if (hz > rate * 0.45) break;
          double level = whistle ? c.harmonics[k - 1]
                                 : std::pow(double(k), -c.tilt) * Formants::gain(centres, c.tract.width, hz);
          levels.push_back(level);
        }
      }
      phase += f0 / rate;
      phase -= std::floor(phase);
      // sin(k x) from sin((k - 1) x) and sin((k - 2) x): one sine and one cosine a sample.
      const double c1 = std::cos(2 * kPi * phase);
      double before = 0, now = std::sin(2 * kPi * phase);
      for (double level : levels) {
        s += level * now;
        double next = 2 * c1 * now - before;
        before = now, now = next;
      }
      if (voiced && c.rough > 0) {
        // A growl: a subharmonic and a fast, uneven flutter of the amplitude.
        subPhase += f0 * 0.5 / rate;
        subPhase -= std::floor(subPhase);
        s += 0.35 * c.rough * (levels.empty() ? 0 : levels[0]) * std::sin(2 * kPi * subPhase);
        s *= 1 - 0.45 * c.rough * (0.5 + 0.5 * shimmer.next(f0 / 4 + 20, rate));
      }
    }
    double noiseLevel = c.source == "noise" ? 1.0 : c.breath;
    if (noiseLevel > 0) {
      double w = rng.uniform() * 2 - 1, shaped = 0;
      if (bands.empty())
        shaped = w;
      else
        for (size_t k = 0; k < bands.size(); k += 2)
          shaped += bands[k + 1].run(bands[k].run(w)) * (k == 0 ? 1.0 : 0.7);
      // Breath is scaled to sit beside harmonics of level about 1.
      s += noiseLevel * shaped * (bands.empty() ? 0.5 : 2.0);
    }
    if (c.highpass > 0) {
      double y = hpA * (hpY + s - hpX);
      hpX = s, hpY = y, s = y;
    }
    lp += lpA * (s - lp);
    s = lp;
    double env = edges(t, c.length, c.attack, c.release) * c.amp.at(u) * c.volume;
    if (c.tremoloRate > 0) env *= 1 - c.tremoloDepth * (0.5 + 0.5 * std::cos(2 * kPi * c.tremoloRate * t));
    out[first + i] += float(s * env);
  }
}

// Bubbles (a sine whose pitch rises as it pops) or clicks (a short ring at the part's pitch),
// `count` of them spread over the part's length by the seed.
void events(const Part& c, double at, double pitchFactor, std::vector<float>& out, int rate, uint64_t seed) {
  Rng rng(seed);
  const bool bubbles = c.source == "bubbles";
  for (int e = 0; e < c.count; ++e) {
    // Evenly spaced with a little scatter, so that a train of clicks keeps its rhythm.
    double slot = c.count > 1 ? c.length * double(e) / double(c.count - 1) : 0;
    double when = at + slot + (c.count > 1 ? rng.range(-0.3f, 0.3f) * c.length / c.count : 0);
    when = std::max(at, when);
    double u = c.count > 1 ? double(e) / double(c.count - 1) : 0;
    double f = c.pitch.at(u) * pitchFactor * (1 + c.vary * (rng.uniform() * 2 - 1));
    double life = c.life * (bubbles ? rng.range(0.7f, 1.3f) : 1.0f);
    double level = c.amp.at(u) * c.volume * (bubbles ? rng.range(0.6f, 1.0f) : 1.0f);
    size_t first = size_t(when * rate), n = size_t(life * 4 * rate);
    if (out.size() < first + n) out.resize(first + n, 0.0f);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / rate;
      double hz = bubbles ? f * (1 + c.rise * std::min(1.0, t / life)) : f;
      phase += hz / rate;
      double env = std::exp(-t / life) * std::min(1.0, t / (bubbles ? 0.002 : 0.0004));
      // The tail is let down to nothing over its last quarter.
      env *= std::min(1.0, 4.0 * double(n - i) / double(n));
      double s = std::sin(2 * kPi * phase);
      if (!bubbles) s += 0.5 * std::sin(2 * kPi * phase * 2.71) * std::exp(-t / (life * 0.3));
      out[first + i] += float(s * env * level);
    }
  }
}

Sound cryKind(const Params& p, const Context& ctx) {
  const double pitchScale = p.num("pitch", 1), speed = p.num("speed", 1);
  if (pitchScale < 0.25 || pitchScale > 4 || speed < 0.25 || speed > 4)
    throw RecipeError("fields 'pitch' and 'speed' must be 0.25..4");
  auto parts = p.list("calls");
  if (parts.empty()) throw RecipeError("field 'calls' must list at least one part");
  std::vector<float> mono;
  uint64_t k = ctx.seed;
  Rng rng(ctx.seed);
  for (const auto& raw : parts) {
    Part c = readPart(raw, pitchScale, speed);
    double factor = 1;
    for (int s = 0; s < c.syllables; ++s) {
      double at = c.start + s * (c.length + c.gap);
      double f = factor * (1 + c.vary * (rng.uniform() * 2 - 1));
      if (c.source == "bubbles" || c.source == "clicks")
        events(c, at, f, mono, kSampleRate, ++k);
      else
        syllable(c, at, f, mono, kSampleRate, ++k);
      factor *= c.drift;
    }
  }
  Sound out = finishMono(std::move(mono), p, {0.15f, 0.3f, 2, 0.9f, 0.002f, 0.004, 0.03});
  // A whistle at full scale is far louder than a train of clicks at full scale: every animal
  // is brought to about one loudness, as far as its peak allows.
  capLoudness(out, p.num("loudness", -13));
  return out;
}

}  // namespace

void registerCryKinds(std::vector<Kind>& out) {
  out.push_back({"cry", Output::Sound, 4, nullptr, cryKind, nullptr, "ogg"});
}

}  // namespace assetgen
