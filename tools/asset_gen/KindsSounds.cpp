// Sound kinds: "tone" and "sfx" (a small synthesiser), "music" (loops) and "voice" (espeak-ng).
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/Process.h"

namespace assetgen {

namespace {

double noteOrFreq(const Params& p, const char* key, double dflt) {
  if (!p.has(key)) return dflt;
  const auto& v = p.raw(key);
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return noteFrequency(v.get<std::string>());
    } catch (const std::exception& e) {
      throw RecipeError(std::string("field '") + key + "': " + e.what());
    }
  }
  throw RecipeError(std::string("field '") + key + "' must be a note name or a frequency");
}

Voice voiceFrom(const Params& L, double freq, double start, uint64_t seed) {
  Voice v;
  v.wave = L.str("wave", "sine");
  if (v.wave != "sine" && v.wave != "square" && v.wave != "saw" && v.wave != "triangle" && v.wave != "noise")
    throw RecipeError("wave must be sine, square, saw, triangle or noise");
  v.freq = freq;
  double to = noteOrFreq(L, "to", 0);
  v.freqEnd = to > 0 ? to * (freq / std::max(1e-9, noteOrFreq(L, "note", freq))) : 0;
  v.start = start;
  v.length = L.num("length", 0.2f);
  v.attack = L.num("attack", 0.005f);
  v.decay = L.num("decay", 0.05f);
  v.sustain = L.num("sustain", 0.7f);
  v.release = L.num("release", 0.05f);
  v.volume = L.num("volume", 0.5f);
  v.duty = L.num("duty", 0.5f);
  auto vib = L.nums("vibrato", {0, 0});
  if (vib.size() != 2) throw RecipeError("field 'vibrato' must be [rate, depth]");
  v.vibratoRate = vib[0], v.vibratoDepth = vib[1];
  v.lowpass = L.num("lowpass", 0);
  v.seed = seed;
  if (v.length <= 0 || v.length > 30 || v.attack < 0 || v.decay < 0 || v.release < 0 || v.attack > 30 ||
      v.decay > 30 || v.release > 30)
    throw RecipeError("layer times must be between 0 and 30 seconds (length above 0)");
  return v;
}

void renderLayers(const std::vector<Params>& layers, std::vector<float>& mono, uint64_t seed) {
  uint64_t k = 0;
  for (const auto& L : layers) {
    std::vector<double> freqs;
    if (L.has("notes")) {
      if (!L.raw("notes").is_array()) throw RecipeError("field 'notes' must be a list of notes");
      for (const auto& n : L.raw("notes")) {
        if (n.is_number())
          freqs.push_back(n.get<double>());
        else if (n.is_string()) {
          try {
            freqs.push_back(noteFrequency(n.get<std::string>()));
          } catch (const std::exception& e) {
            throw RecipeError(std::string("field 'notes': ") + e.what());
          }
        } else {
          throw RecipeError("field 'notes' must be a list of notes");
        }
      }
    } else {
      freqs.push_back(noteOrFreq(L, "note", noteOrFreq(L, "freq", 440)));
    }
    double start = L.num("start", 0), arp = L.num("arpeggio", 0);
    int repeat = L.integer("repeat", 1);
    double every = L.num("every", 0.25f);
    if (repeat < 1 || repeat > 64) throw RecipeError("field 'repeat' must be 1..64");
    for (int r = 0; r < repeat; ++r)
      for (size_t i = 0; i < freqs.size(); ++i) {
        Voice v = voiceFrom(L, freqs[i], start + r * every + double(i) * arp, seed + (k++));
        if (freqs.size() > 1 && arp == 0) v.volume /= std::sqrt(double(freqs.size()));
        renderVoice(v, mono);
      }
  }
}

Sound finishSound(std::vector<float> mono, const Params& p) {
  if (p.has("echo")) {
    Params e = p.sub("echo");
    addEcho(mono, kSampleRate, e.num("delay", 0.12f), e.num("feedback", 0.35f), e.integer("taps", 3));
  }
  Sound s;
  s.samples = std::move(mono);
  normalize(s, p.num("peak", 0.85f));
  trimSilence(s, 0.0005f);
  fadeEdges(s, 0.002, 0.01);
  if (p.flag("stereo", false)) s = toStereo(s);
  return s;
}

Sound toneKind(const Params& p, const Context& ctx) {
  auto layers = p.list("layers");
  if (layers.empty()) throw RecipeError("field 'layers' must list at least one sound layer");
  std::vector<float> mono;
  renderLayers(layers, mono, ctx.seed);
  return finishSound(std::move(mono), p);
}

// ---- music loops ----------------------------------------------------------------------------

std::vector<int> scaleSteps(const std::string& name) {
  if (name == "major") return {0, 2, 4, 5, 7, 9, 11};
  if (name == "minor") return {0, 2, 3, 5, 7, 8, 10};
  if (name == "dorian") return {0, 2, 3, 5, 7, 9, 10};
  if (name == "mixolydian") return {0, 2, 4, 5, 7, 9, 10};
  throw RecipeError("scale must be major, minor, dorian or mixolydian");
}

// What a music entry asks for, checked.
struct Tune {
  int bars = 8, beats = 4;
  double beat = 0, length = 0;  // seconds
  double root = 0;
  std::vector<int> steps;
  std::vector<float> prog;
  std::string leadWave, bassWave;
  bool drums = true, pad = true;
  double density = 0, volume = 0;

  // The frequency of a scale degree (1 = the key) in an octave above or below the key's.
  double degreeFreq(int degree, int octave) const {
    int idx = degree - 1;
    int oct = octave + idx / 7;
    idx %= 7;
    return root * std::pow(2.0, (steps[size_t(idx)] + 12 * oct) / 12.0);
  }
  int eighths() const { return beats * 2; }
};

Tune readTune(const Params& p) {
  Tune t;
  double tempo = p.num("tempo", 112);
  t.bars = p.integer("bars", 8), t.beats = p.integer("beatsPerBar", 4);
  if (tempo < 40 || tempo > 240 || t.bars < 1 || t.bars > 64 || t.beats < 2 || t.beats > 8)
    throw RecipeError("tempo 40..240, bars 1..64, beatsPerBar 2..8");
  t.beat = 60.0 / tempo, t.length = t.beat * t.beats * t.bars;
  if (t.length < 4 || t.length > 30) throw RecipeError("a loop must last 4 to 30 seconds (tempo, bars)");
  t.root = noteOrFreq(p, "key", 261.63);
  t.steps = scaleSteps(p.str("scale", "major"));
  t.prog = p.nums("progression", {1, 5, 6, 4});
  for (float d : t.prog)
    if (d < 1 || d > 7) throw RecipeError("progression degrees must be 1..7");
  t.leadWave = p.str("lead", "square"), t.bassWave = p.str("bass", "triangle");
  t.drums = p.flag("drums", true), t.pad = p.flag("pad", true);
  t.density = p.num("density", 0.7f), t.volume = p.num("volume", 1.0f);
  return t;
}

// The two channels the voices are mixed into.
struct StereoMix {
  std::vector<float> left, right;
  uint64_t seed;  // each voice gets the next one, in the order they are added

  // pan: -1 left .. 1 right.
  void add(Voice v, float pan) {
    v.seed = seed++;
    std::vector<float> buf;
    renderVoice(v, buf);
    size_t s0 = size_t(v.start * kSampleRate);
    if (left.size() < buf.size()) left.resize(buf.size()), right.resize(buf.size());
    for (size_t i = s0; i < buf.size(); ++i) {
      left[i] += buf[i] * (1 - pan);
      right[i] += buf[i] * (1 + pan);
    }
  }
};

// A motif of one bar, varied per chord, keeps the tune catchy rather than random: per eighth,
// a chord tone or a rest.
constexpr int kRest = -99;
std::vector<int> leadMotif(const Tune& t, Rng& rng) {
  int eighths = t.eighths();
  std::vector<int> motif(size_t(eighths), kRest);
  for (int e = 0; e < eighths; ++e)
    if (e == 0 || rng.uniform() < t.density) motif[size_t(e)] = rng.integer(0, 5);
  return motif;
}

// The chord held over the bar.
void padChord(StereoMix& mix, const Tune& t, int chord, double t0) {
  for (int k : {0, 2, 4}) {
    Voice v;
    v.wave = "triangle";
    v.freq = t.degreeFreq(chord + k, 0);
    v.start = t0;
    v.length = t.beats * t.beat * 0.95;
    v.attack = 0.15, v.decay = 0.3, v.sustain = 0.6, v.release = 0.25;
    v.volume = 0.07 * t.volume;
    v.vibratoRate = 4.5, v.vibratoDepth = 0.003;
    mix.add(v, k == 2 ? -0.3f : 0.3f);
  }
}

// Root and fifth in turn, one a beat.
void bassLine(StereoMix& mix, const Tune& t, int chord, double t0) {
  for (int b = 0; b < t.beats; ++b) {
    Voice v;
    v.wave = t.bassWave;
    v.freq = t.degreeFreq(chord + (b % 2 ? 4 : 0), -1);
    v.start = t0 + b * t.beat;
    v.length = t.beat * 0.7;
    v.attack = 0.005, v.decay = 0.1, v.sustain = 0.6, v.release = 0.05;
    v.volume = 0.28 * t.volume;
    v.lowpass = 900;
    mix.add(v, 0);
  }
}

// The motif over this bar's chord: every second bar lifts a note, every fourth ends in a rest.
void leadPhrase(StereoMix& mix, const Tune& t, const std::vector<int>& motif, int bar, int chord, double t0) {
  int eighths = t.eighths();
  int variation = (bar % 4 == 3) ? 2 : (bar % 2);
  for (int e = 0; e < eighths; ++e) {
    int m = motif[size_t(e)];
    if (m == kRest) continue;
    if (variation == 2 && e >= eighths - 2) continue;  // breathe at the end of a phrase
    Voice v;
    v.wave = t.leadWave;
    v.duty = 0.3;
    static const int chordTones[6] = {0, 2, 4, 7, 9, 11};
    v.freq = t.degreeFreq(chord + chordTones[m] + (variation == 1 && e % 4 == 2 ? 1 : 0), 1);
    v.start = t0 + e * t.beat / 2;
    v.length = t.beat * 0.38;
    v.attack = 0.006, v.decay = 0.08, v.sustain = 0.5, v.release = 0.06;
    v.volume = 0.13 * t.volume;
    v.vibratoRate = 5.5, v.vibratoDepth = 0.004;
    v.lowpass = 3500;
    mix.add(v, 0.25f);
  }
}

// Kick on the beat, snare on the off-beat, hi-hat on every eighth.
void drumBar(StereoMix& mix, const Tune& t, double t0) {
  double volume = t.volume;
  for (int e = 0; e < t.eighths(); ++e) {
    double at = t0 + e * t.beat / 2;
    if (e % 4 == 0) {
      Voice k;
      k.wave = "sine", k.freq = 120, k.freqEnd = 45, k.start = at, k.length = 0.12, k.attack = 0.001,
      k.decay = 0.1, k.sustain = 0.2, k.release = 0.03, k.volume = 0.45 * volume;
      mix.add(k, 0);
    }
    if (e % 4 == 2) {
      Voice s;
      s.wave = "noise", s.freq = 44100, s.start = at, s.length = 0.09, s.attack = 0.001, s.decay = 0.08,
      s.sustain = 0.1, s.release = 0.04, s.volume = 0.16 * volume, s.lowpass = 5000;
      mix.add(s, -0.1f);
    }
    Voice h;
    h.wave = "noise", h.freq = 44100, h.start = at, h.length = 0.025, h.attack = 0.001, h.decay = 0.02,
    h.sustain = 0.05, h.release = 0.01, h.volume = 0.05 * volume;
    mix.add(h, -0.4f);
  }
}

// Folds the tail that rings past the end back onto the start, so that the loop is seamless,
// and scales the mix to a common peak.
Sound seamlessLoop(StereoMix& mix, size_t n) {
  auto& left = mix.left;
  auto& right = mix.right;
  left.resize(std::max(left.size(), n)), right.resize(std::max(right.size(), n));
  for (size_t i = n; i < left.size(); ++i) {
    left[(i - n) % n] += left[i];
    right[(i - n) % n] += right[i];
  }
  Sound s;
  s.channels = 2;
  s.samples.resize(n * 2);
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  float g = peak > 0 ? 0.8f / peak : 1;
  for (size_t i = 0; i < n; ++i) {
    s.samples[i * 2] = left[i] * g;
    s.samples[i * 2 + 1] = right[i] * g;
  }
  return s;
}

Sound musicKind(const Params& p, const Context& ctx) {
  Tune t = readTune(p);
  Rng rng(ctx.seed);
  StereoMix mix;
  mix.seed = ctx.seed;
  std::vector<int> motif = leadMotif(t, rng);
  for (int bar = 0; bar < t.bars; ++bar) {
    int chord = int(t.prog[size_t(bar) % t.prog.size()]);
    double t0 = bar * t.beats * t.beat;
    if (t.pad) padChord(mix, t, chord, t0);
    bassLine(mix, t, chord, t0);
    leadPhrase(mix, t, motif, bar, chord, t0);
    if (t.drums) drumBar(mix, t, t0);
  }
  return seamlessLoop(mix, size_t(t.length * kSampleRate));
}

// ---- animal voices ----------------------------------------------------------------------------

void checkSpeechText(const std::string& t) {
  if (t.empty() || t.size() > 80) throw RecipeError("field 'text' must hold 1 to 80 characters");
  // The text goes to espeak-ng as an argument: only plain words, never something option-like.
  if (t[0] == '-') throw RecipeError("field 'text' must not start with '-'");
  for (char c : t)
    if (!(std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '\'' || c == ',' || c == '.' ||
          c == '!' || c == '?' || c == '-'))
      throw RecipeError("field 'text' may hold letters, spaces and , . ! ? ' - only");
}

void checkVoiceName(const std::string& v) {
  if (v.empty() || v.size() > 40 || v[0] == '-') throw RecipeError("field 'voice' is not a voice name");
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '_'))
      throw RecipeError("field 'voice' is not a voice name");
}

// Runs espeak-ng without a shell; returns the WAV bytes or an empty vector on any failure.
std::vector<uint8_t> runEspeak(const std::vector<std::string>& args, const std::filesystem::path& wav) {
  if (runProgram(args, std::chrono::seconds(30)) != RunOutcome::Ok) return {};
  std::ifstream in(wav, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove(wav, ec);
  return bytes;
}

// A sung call in place of speech: one voiced chirp per syllable of the text.
std::vector<float> synthCall(const Params& p, const std::string& text, uint64_t seed) {
  Params c = p.sub("call");
  int syllables = 0;
  bool inWord = false;
  for (char ch : text) {
    bool letter = std::isalpha(static_cast<unsigned char>(ch));
    if (letter && !inWord) ++syllables;
    inWord = letter;
  }
  syllables = std::clamp(c.integer("syllables", syllables), 1, 8);
  double pitch = noteOrFreq(c, "pitch", 120 + p.num("pitch", 50) * 6);
  double to = noteOrFreq(c, "to", pitch * 0.8);
  double len = c.num("length", 0.22f), gap = c.num("gap", 0.08f);
  std::vector<float> mono;
  for (int i = 0; i < syllables; ++i) {
    for (int h = 1; h <= 4; ++h) {
      Voice v;
      v.wave = h == 1 ? c.str("wave", "saw") : "sine";
      v.freq = pitch * h * (1 + 0.03 * (i % 2));
      v.freqEnd = to * h;
      v.start = i * (len + gap);
      v.length = len;
      v.attack = 0.02, v.decay = 0.06, v.sustain = 0.7, v.release = 0.06;
      v.volume = 0.4 / h;
      v.vibratoRate = 7, v.vibratoDepth = 0.02;
      v.lowpass = 2500;
      v.seed = seed + uint64_t(i * 10 + h);
      renderVoice(v, mono);
    }
  }
  return mono;
}

Sound voiceKind(const Params& p, const Context& ctx) {
  std::string text = p.required("text");
  checkSpeechText(text);
  std::string voice = p.str("voice", "en");
  checkVoiceName(voice);
  int pitch = p.integer("pitch", 50), speed = p.integer("speed", 150), amp = p.integer("amplitude", 120);
  if (pitch < 0 || pitch > 99 || speed < 80 || speed > 450 || amp < 0 || amp > 200)
    throw RecipeError("pitch 0..99, speed 80..450, amplitude 0..200");
  double rate = p.num("rate", 1);
  if (rate < 0.3 || rate > 3) throw RecipeError("field 'rate' must be 0.3..3");
  Sound s;
  bool spoken = false;
  if (ctx.useEspeak) {
    std::filesystem::path wav = ctx.tmpDir / ("voice-" + std::to_string(hashString(ctx.path)) + ".wav");
    std::vector<uint8_t> bytes =
        runEspeak({"espeak-ng", "-w", wav.string(), "-v", voice, "-p", std::to_string(pitch), "-s",
                   std::to_string(speed), "-a", std::to_string(amp), "-z", text},
                  wav);
    if (!bytes.empty()) {
      try {
        Sound raw = decodeWav(bytes);
        if (raw.channels == 2) {
          Sound m;
          m.rate = raw.rate;
          for (size_t i = 0; i + 1 < raw.samples.size(); i += 2)
            m.samples.push_back((raw.samples[i] + raw.samples[i + 1]) / 2);
          raw = m;
        }
        s = resampled(raw, kSampleRate);
        spoken = s.frames() > 0;
      } catch (const std::exception&) {
        spoken = false;
      }
    }
    if (!spoken) ctx.note = "espeak-ng failed for some voices; they were synthesised instead";
  }
  if (!spoken) {
    s = Sound{};
    s.samples = synthCall(p, text, ctx.seed);
  }
  if (rate != 1) s = sped(s, rate);
  float growl = p.num("growl", 0);
  if (growl > 0) {
    // Fast tremolo and soft clipping turn a spoken word into a growl or a roar.
    for (size_t i = 0; i < s.samples.size(); ++i) {
      double t = double(i) / kSampleRate;
      double trem = 1 - growl * 0.5 * (1 + std::sin(2 * M_PI * 32 * t));
      s.samples[i] = float(std::tanh(s.samples[i] * (1 + 4 * growl) * trem));
    }
  }
  std::vector<float> mono = std::move(s.samples);
  if (p.has("echo")) {
    Params e = p.sub("echo");
    addEcho(mono, kSampleRate, e.num("delay", 0.15f), e.num("feedback", 0.3f), e.integer("taps", 2));
  }
  Sound out;
  out.samples = std::move(mono);
  trimSilence(out, 0.004f);
  normalize(out, p.num("peak", 0.9f));
  fadeEdges(out, 0.005, 0.03);
  return out;
}

}  // namespace

void registerSoundKinds(std::vector<Kind>& out) {
  out.push_back({"tone", Output::Sound, 2, nullptr, toneKind, nullptr, "ogg"});
  out.push_back({"sfx", Output::Sound, 2, nullptr, toneKind, nullptr, "ogg"});
  out.push_back({"music", Output::Sound, 2, nullptr, musicKind, nullptr, "ogg"});
  out.push_back({"voice", Output::Sound, 2, nullptr, voiceKind, nullptr, "ogg"});
}

}  // namespace assetgen
