// Sound kinds: "tone" and "sfx" (a small synthesiser) and "music" (loops). Animal cries are in
// KindsCries.cpp.
#include <cmath>

#include "tools/asset_gen/Kinds.h"

namespace assetgen {

namespace {

// Synthesises sounds from recipes along two paths. For tones, renderLayers turns each layer into
// voices, with chords, arpeggios and repeats, in one mono buffer, which finishMono then gives its
// echo, level, trimming and fades. For music, readTune checks the settings and musicKind goes bar
// by bar, adding pad, bass, lead and drum voices to a StereoMix; seamlessLoop then folds the
// overhang back and sets the level. Seeds are handed out in the order the voices are made, so
// reordering the calls gives the voices other seeds.
double noteOrFreq(const Params& p, const char* key, double dflt) {
  if (!p.has(key)) return dflt;
  const auto& v = p.raw(key);
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return noteFrequency(v.get<std::string>());
    } catch (const std::exception& e) {
      // The parser's own message does not say which field it came from, so the error is thrown
      // again with the field's name in front.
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
  // 'to' is taken relative to 'note', so the glide keeps the ratio between them for whichever
  // pitch this voice plays. With note 440 and to 220, a voice at 660 ends at 220 * 660 / 440 =
  // 330. Without 'note' the ratio is 1 and the voice ends on 'to' itself.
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
  // Sustain is a level and not a time, so it takes no part in this check.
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
        // Notes are arp seconds apart within a pass, and passes are 'every' seconds apart however
        // many notes they hold. With every 0.25 and arpeggio 0.1, the third note of the second
        // pass starts 0.45 seconds after 'start'.
        Voice v = voiceFrom(L, freqs[i], start + r * every + double(i) * arp, seed + (k++));
        // Notes that sound together add up, so a chord of 4 is turned down by sqrt(4), to half
        // volume each. An arpeggio keeps the full volume.
        if (freqs.size() > 1 && arp == 0) v.volume /= std::sqrt(double(freqs.size()));
        renderVoice(v, mono);
      }
  }
}

Sound toneKind(const Params& p, const Context& ctx) {
  auto layers = p.list("layers");
  if (layers.empty()) throw RecipeError("field 'layers' must list at least one sound layer");
  std::vector<float> mono;
  renderLayers(layers, mono, ctx.seed);
  Sound s = finishMono(std::move(mono), p, {0.12f, 0.35f, 3, 0.85f, 0.0005f, 0.002, 0.01});
  if (p.flag("stereo", false)) s = toStereo(s);
  return s;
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
    // Degrees past 7 carry into the next octave, and the remainder picks the step within the
    // scale. In C major, degree 9 in octave 0 has idx 8, so oct is 1 and the step is 2: 14
    // semitones above 261.63, or about 587.3 Hz. The degree must be 1 or more, as a negative idx
    // would index outside steps.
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
  // Tempo, beats and bars can each be in range and still miss this limit together. The defaults
  // make 32 beats of 60 / 112 seconds, about 17.1 seconds.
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
    // buf is indexed from the start of the tune, like the two channels, so samples keep their
    // index and those before the voice's start are skipped.
    size_t s0 = size_t(v.start * kSampleRate);
    if (left.size() < buf.size()) left.resize(buf.size()), right.resize(buf.size());
    for (size_t i = s0; i < buf.size(); ++i) {
      // The gains add up to 2 at each pan: 0.25 gives 0.75 on the left and 1.25 on the right.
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
  // The first eighth is never a rest, so every bar opens with a lead note. The value is an index
  // into chordTones in leadPhrase and must stay within 0..5.
  for (int e = 0; e < eighths; ++e)
    if (e == 0 || rng.uniform() < t.density) motif[size_t(e)] = rng.integer(0, 5);
  return motif;
}

// The chord held over the bar.
void padChord(StereoMix& mix, const Tune& t, int chord, double t0) {
  // Steps of 0, 2 and 4 scale degrees build the triad inside the scale: chord 5 gives degrees 5, 7
  // and 9.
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
  // The variations run in groups of four bars: bars 0 and 2 play the motif as written, bar 1
  // raises its notes on e = 2, 6 and so on by one degree, and bar 3 leaves out the last two
  // eighths.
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
    // e counts eighths, so this falls on beats 1 and 3 of a four-beat bar, and the test for 2
    // below falls on beats 2 and 4.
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
  // The remainder lets even a tail longer than the loop wrap round: with n = 100, sample 250 is
  // added to sample 50.
  for (size_t i = n; i < left.size(); ++i) {
    left[(i - n) % n] += left[i];
    right[(i - n) % n] += right[i];
  }
  Sound s;
  s.channels = 2;
  s.samples.resize(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s.samples[i * 2] = left[i];
    s.samples[i * 2 + 1] = right[i];
  }
  removeOffset(s, true);
  normalize(s, 0.8f);
  // The loop starts and ends at zero: a player that starts or stops it hears no step.
  fadeEdges(s, 0.004, 0.004);
  return s;
}

Sound musicKind(const Params& p, const Context& ctx) {
  Tune t = readTune(p);
  Rng rng(ctx.seed);
  StereoMix mix;
  mix.seed = ctx.seed;
  std::vector<int> motif = leadMotif(t, rng);
  for (int bar = 0; bar < t.bars; ++bar) {
    // A progression shorter than the tune starts again: four chords over eight bars are played
    // twice.
    int chord = int(t.prog[size_t(bar) % t.prog.size()]);
    double t0 = bar * t.beats * t.beat;
    if (t.pad) padChord(mix, t, chord, t0);
    bassLine(mix, t, chord, t0);
    leadPhrase(mix, t, motif, bar, chord, t0);
    if (t.drums) drumBar(mix, t, t0);
  }
  return seamlessLoop(mix, size_t(t.length * kSampleRate));
}

}  // namespace

// The order of steps matters. The echo comes first so that the peak is set with the echoes
// included; the trim threshold is applied after that, so it does not depend on how loud the voices
// were; the fades come last because trimming makes new edges. A recipe can set the echo and the
// peak, but not the trimming or the fades.
Sound finishMono(std::vector<float> mono, const Params& p, const MonoFinish& f) {
  if (p.has("echo")) {
    Params e = p.sub("echo");
    addEcho(mono, kSampleRate, e.num("delay", f.echoDelay), e.num("feedback", f.echoFeedback),
            e.integer("taps", f.echoTaps));
  }
  Sound s;
  s.samples = std::move(mono);
  removeOffset(s, false);
  normalize(s, p.num("peak", f.peak));
  trimSilence(s, f.trim);
  fadeEdges(s, f.fadeIn, f.fadeOut);
  return s;
}

void registerSoundKinds(std::vector<Kind>& out) {
  out.push_back({"tone", Output::Sound, 2, nullptr, toneKind, nullptr, "ogg"});
  out.push_back({"sfx", Output::Sound, 2, nullptr, toneKind, nullptr, "ogg"});
  out.push_back({"music", Output::Sound, 2, nullptr, musicKind, nullptr, "ogg"});
}

}  // namespace assetgen
