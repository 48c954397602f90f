// Renders every sound of the recipes the way the generator does and checks what a listener would
// hear as a fault; tells the animals' voices apart by their spectrograms.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "asset_gen/SoundChecks.h"
#include "tools/asset_gen/Kinds.h"

namespace fs = std::filesystem;

namespace {

struct Rendered {
  std::string path;
  assetgen::Sound sound;
};

assetgen::Sound render(const nlohmann::json& entry) {
  assetgen::Params p(entry);
  const assetgen::Kind* kind = assetgen::findKind(p.required("kind"));
  EXPECT_TRUE(kind && kind->output == assetgen::Output::Sound);
  if (!kind || kind->output != assetgen::Output::Sound) return {};
  assetgen::Context ctx;
  ctx.path = p.required("path");
  // The same seed as the generator's, so that these are the bytes it writes.
  ctx.seed = assetgen::hashString(ctx.path + "#" + std::to_string(p.integer("seed", 0)));
  return kind->sound(p, ctx);
}

// Every sound entry of the recipes, rendered once for all the tests.
const std::vector<Rendered>& renderedSounds() {
  static const std::vector<Rendered> all = [] {
    std::vector<Rendered> out;
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(fs::path(VANTRY_SOURCE_DIR) / "assets" / "art"))
      if (f.path().extension() == ".json") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file);
      for (const auto& entry : nlohmann::json::parse(in)) {
        const assetgen::Kind* kind = assetgen::findKind(entry.value("kind", ""));
        if (kind && kind->output == assetgen::Output::Sound)
          out.push_back({entry.value("path", ""), render(entry)});
      }
    }
    return out;
  }();
  return all;
}

bool isMusic(const std::string& path) { return path.rfind("Sounds/Music/", 0) == 0; }

TEST(Sounds, NoOffsetStartAndEndAtZeroNoClicksAndHeadroom) {
  const auto& sounds = renderedSounds();
  ASSERT_GT(sounds.size(), 150u) << "the recipes hold far fewer sounds than the game plays";
  double worstOffset = 0;
  float worstEdge = 0, loudest = 0;
  int clicks = 0;
  for (const auto& [path, s] : sounds) {
    SCOPED_TRACE(path);
    ASSERT_GT(s.frames(), 0u);
    soundcheck::Figures f = soundcheck::measure(s.samples, s.channels, s.rate);
    std::printf(
        "%-40s %6.2f s  offset %.5f  first %.5f  last %.5f  peak %.3f  jump %.3f  clicks %d  >8 kHz %.4f\n",
        path.c_str(), s.seconds(), f.offset, f.first, f.last, double(f.peak), double(f.maxJump), f.clicks,
        f.highShare);
    worstOffset = std::max(worstOffset, f.offset);
    worstEdge = std::max({worstEdge, f.first, f.last});
    loudest = std::max(loudest, f.peak);
    clicks += f.clicks;
    EXPECT_LT(f.offset, 0.001);
    // One step of 16-bit output: the player starts and stops on silence.
    EXPECT_LE(f.first, 1.0f / 32768);
    EXPECT_LE(f.last, isMusic(path) ? 0.001f : 1.0f / 32768);
    EXPECT_LE(f.peak, 0.95f) << "no headroom";
    EXPECT_GT(f.peak, 0.2f) << "too quiet to be heard beside the rest";
    EXPECT_EQ(f.clicks, 0);
    // The coins sound again and again through a stage: nothing shrill.
    if (path.rfind("Sounds/Coins/", 0) == 0) {
      EXPECT_LT(f.highShare, 0.01);
    }
  }
  std::printf(
      "%zu sounds: largest offset %.5f, largest first or last sample %.5f, loudest peak %.3f, %d clicks\n",
      sounds.size(), worstOffset, double(worstEdge), double(loudest), clicks);
}

// The check itself: a step from silence, a note cut off and an offset are seen; a buzz is not
// taken for clicks.
TEST(Sounds, TheChecksSeeClicksAndOffsets) {
  const int rate = 44100;
  std::vector<float> tone(rate / 2);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / rate));
  soundcheck::Figures clean = soundcheck::measure(tone, 1, rate);
  EXPECT_EQ(clean.clicks, 0);
  EXPECT_LT(clean.offset, 1e-3);

  std::vector<float> cut = tone;
  cut.resize(cut.size() / 2 + 13);  // stops at once, away from a zero crossing
  EXPECT_EQ(soundcheck::measure(cut, 1, rate).clicks, 1);

  std::vector<float> step(rate / 4, 0.0f);
  for (size_t i = step.size() / 2; i < step.size(); ++i) step[i] = 0.3f;
  soundcheck::Figures f = soundcheck::measure(step, 1, rate);
  EXPECT_EQ(f.clicks, 2);  // on, and the fall back to silence at the end
  EXPECT_NEAR(f.offset, 0.15, 1e-3);
  EXPECT_FLOAT_EQ(f.last, 0.3f);

  std::vector<float> buzz(rate / 2);  // a 120 Hz saw: an edge every period
  for (size_t i = 0; i < buzz.size(); ++i)
    buzz[i] = 0.4f * float(2 * std::fmod(120.0 * double(i) / rate, 1.0) - 1);
  EXPECT_EQ(soundcheck::measure(buzz, 1, rate).clicks, 0);
}

// Farther apart than this in dB (root mean square over a print's cells), two calls are two voices.
constexpr double kSameVoice = 8.0;

TEST(Voices, NoTwoAnimalsShareAVoice) {
  std::vector<std::pair<std::string, std::vector<double>>> prints;
  for (const auto& [path, s] : renderedSounds())
    if (path.rfind("Sounds/Animals/", 0) == 0)
      prints.push_back({path, soundcheck::voicePrint(s.samples, s.rate)});
  ASSERT_EQ(prints.size(), 117u);
  double nearest = 1e9;
  std::string a, b;
  for (size_t i = 0; i < prints.size(); ++i)
    for (size_t j = i + 1; j < prints.size(); ++j) {
      double d = soundcheck::voiceDistance(prints[i].second, prints[j].second);
      EXPECT_GT(d, kSameVoice) << prints[i].first << " and " << prints[j].first << " sound alike";
      if (d < nearest) nearest = d, a = prints[i].first, b = prints[j].first;
    }
  std::printf("nearest voices: %s and %s, %.2f dB apart\n", a.c_str(), b.c_str(), nearest);
}

// A whistle at full scale would drown a train of clicks: the calls sit within a few dB of one
// another, none above the level the cries are brought down to.
TEST(Voices, AllAnimalsAboutAsLoud) {
  double quietest = 0, loudest = -200;
  std::string quiet, loud;
  for (const auto& [path, s] : renderedSounds()) {
    if (path.rfind("Sounds/Animals/", 0) != 0) continue;
    double l = assetgen::loudness(s);
    if (l < quietest) quietest = l, quiet = path;
    if (l > loudest) loudest = l, loud = path;
  }
  std::printf("loudness from %.1f dB (%s) to %.1f dB (%s)\n", quietest, quiet.c_str(), loudest, loud.c_str());
  EXPECT_LE(loudest, -12.9);
  EXPECT_LE(loudest - quietest, 8.0);
}

// The measure: one recipe under two names (another seed, so other small random details) is one
// voice; the same call a few semitones higher or in another vowel is another.
TEST(Voices, TheDistanceTellsAVoiceFromItsCopy) {
  auto cry = [](const std::string& path, double pitch, const nlohmann::json& formants) {
    nlohmann::json e = {{"path", path},
                        {"kind", "cry"},
                        {"pitch", pitch},
                        {"calls",
                         {{{"source", "voiced"},
                           {"pitch", {300, 420, 280}},
                           {"length", 0.5},
                           {"rough", 0.3},
                           {"breath", 0.2},
                           {"vary", 0.05},
                           {"formants", formants}}}}};
    assetgen::Sound s = render(e);
    return soundcheck::voicePrint(s.samples, s.rate);
  };
  const nlohmann::json ah = {{800, 1200, 2500}}, ee = {{300, 2300, 3000}};
  auto original = cry("Sounds/Animals/a", 1.0, ah);
  double copy = soundcheck::voiceDistance(original, cry("Sounds/Animals/b", 1.0, ah));
  double higher = soundcheck::voiceDistance(original, cry("Sounds/Animals/c", 1.25, ah));
  double vowel = soundcheck::voiceDistance(original, cry("Sounds/Animals/d", 1.0, ee));
  std::printf("copy %.2f dB, a third higher %.2f dB, another vowel %.2f dB\n", copy, higher, vowel);
  EXPECT_LT(copy, kSameVoice);
  EXPECT_GT(higher, kSameVoice);
  EXPECT_GT(vowel, kSameVoice);
}

}  // namespace
