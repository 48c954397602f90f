// Mixing voices the way the audio device's callback does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/AudioMix.h"
#include "platform/sdl/OggVorbis.h"

namespace {

using platform::MixVoice;
using platform::PcmClip;

std::shared_ptr<const PcmClip> clip(const std::vector<float>& samples, int channels = 1, int rate = 10) {
  auto c = std::make_shared<PcmClip>();
  for (float s : samples)
    c->samples.push_back(static_cast<int16_t>(std::clamp(std::lround(s * 32768.0f), -32768L, 32767L)));
  c->channels = channels;
  c->rate = rate;
  return c;
}

std::vector<float> mix(std::vector<MixVoice>& voices, size_t frames, int channels = 1, float gain = 1) {
  std::vector<float> out(frames * static_cast<size_t>(channels), 99.0f);  // stale data must be overwritten
  platform::mixVoices(out.data(), frames, channels, voices, gain);
  return out;
}

void expectSamples(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  // Clips hold 16-bit samples: within half a step of one.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "sample " << i;
}

TEST(MixVoices, OneShotsOverlapAndEndOnTheirOwn) {
  auto longer = clip({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 2);  // 4 stereo frames
  auto shorter = clip({0.2f, 0.2f, 0.2f, 0.2f}, 2);                         // 2 stereo frames
  std::vector<MixVoice> voices{{1, longer, 0, 1.0f, false}, {2, shorter, 0, 0.5f, false}};
  expectSamples(mix(voices, 3, 2), {0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f});
  ASSERT_EQ(voices.size(), 1u);  // the shorter one played out
  EXPECT_EQ(voices[0].id, 1u);
  expectSamples(mix(voices, 3, 2), {0.1f, 0.1f, 0, 0, 0, 0});
  EXPECT_TRUE(voices.empty());
}

TEST(MixVoices, LoopsWrapAndStay) {
  std::vector<MixVoice> voices{{7, clip({0.1f, 0.2f, 0.3f}), 2, 1.0f, true}};
  expectSamples(mix(voices, 5), {0.3f, 0.1f, 0.2f, 0.3f, 0.1f});
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].frame, 1u);
}

TEST(MixVoices, ClampsLoudSums) {
  auto loud = clip({0.8f, -0.8f});
  std::vector<MixVoice> voices{{1, loud, 0, 1, false}, {2, loud, 0, 1, false}};
  expectSamples(mix(voices, 2), {1.0f, -1.0f});
}

TEST(MixVoices, MutedVoicesStayInTime) {
  std::vector<MixVoice> voices{{1, clip({0.5f, 0.5f, 0.5f, 0.5f}), 0, 1, false}};
  expectSamples(mix(voices, 3, 1, 0.0f), {0, 0, 0});
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].frame, 3u);
  expectSamples(mix(voices, 2), {0.5f, 0});
}

TEST(MixVoices, DropsVoicesItCannotPlay) {
  std::vector<MixVoice> voices{{1, clip({0.5f, 0.5f}, 2), 0, 1, false},  // stereo on a mono device
                               {2, clip({}), 0, 1, true},                // an empty loop must not spin
                               {3, nullptr, 0, 1, false}};
  expectSamples(mix(voices, 2), {0, 0});
  EXPECT_TRUE(voices.empty());
}

// Samples of a vector read a piece at a time, as music is read from its file; `cut` frames
// short of the length its clip gives, as a file whose header says more than it holds.
class VectorStream : public platform::PcmStream {
 public:
  VectorStream(std::vector<int16_t> samples, size_t cut)
      : samples_(std::move(samples)), end_(samples_.size() - cut) {}
  const int16_t* read(size_t frames, size_t& got) override {
    got = std::min(frames, end_ - at_);
    const int16_t* s = samples_.data() + at_;
    at_ += got;
    return s;
  }
  bool seek(size_t frame) override {
    at_ = std::min(frame, end_);
    return true;
  }

 private:
  std::vector<int16_t> samples_;
  size_t end_, at_ = 0;
};

// A voice that reads its clip as it plays sounds as the same clip held whole: from a start part
// of the way in, across its end, looping or not, fading, in buffers of any size; one whose
// samples run out early ends (or wraps) there, and one that gives nothing is dropped.
TEST(MixVoices, StreamedVoicesPlayAsHeldOnes) {
  struct Case {
    const char* what;
    bool loop;
    size_t first, buffer, cut;
    bool fade;
  };
  const Case cases[] = {
      {"one-shot from the start", false, 0, 4, 0, false},
      {"one-shot part-way in", false, 7, 3, 0, false},
      {"loop across its end", true, 5, 4, 0, false},
      {"loop in buffers longer than it", true, 0, 25, 0, false},
      {"fading in", true, 2, 5, 0, true},
      {"shorter than it said", false, 0, 4, 3, false},
      {"looping, shorter than it said", true, 0, 6, 3, false},
  };
  std::vector<float> values;
  for (int i = 0; i < 11; ++i) values.push_back(0.05f * static_cast<float>(i + 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto whole = clip(std::vector<float>(values.begin(), values.end() - static_cast<ptrdiff_t>(c.cut)));
    auto described = std::make_shared<PcmClip>();
    described->channels = 1;
    described->rate = 10;
    described->length = values.size();
    MixVoice held{1, whole, c.first, 1.0f, c.loop};
    MixVoice streamed{2, described, c.first, 1.0f, c.loop};
    streamed.stream = std::make_shared<VectorStream>(clip(values)->samples, c.cut);
    streamed.stream->seek(c.first);
    if (c.fade) platform::fadeIn(held, 0.5f, 10), platform::fadeIn(streamed, 0.5f, 10);
    std::vector<MixVoice> a{held}, b{streamed};
    for (int buffers = 0; buffers < 6; ++buffers) {
      expectSamples(mix(b, c.buffer), mix(a, c.buffer));
      // Cut short, it finds out at the next buffer, which it leaves silent.
      if (c.cut == 0) {
        ASSERT_EQ(a.size(), b.size()) << "buffer " << buffers;
      }
    }
    EXPECT_EQ(b.size(), c.loop ? 1u : 0u);
  }
  auto described = std::make_shared<PcmClip>();
  described->channels = 1;
  described->length = 10;
  MixVoice silent{3, described, 0, 1.0f, true};
  silent.stream = std::make_shared<VectorStream>(std::vector<int16_t>(10, 0), 10);
  std::vector<MixVoice> voices{silent};
  expectSamples(mix(voices, 4), {0, 0, 0, 0});
  EXPECT_TRUE(voices.empty()) << "a stream with nothing in it must not spin";
}

// ---- the loudest moment of play, from the real sounds at the volumes the play scene gives them

constexpr int kRate = platform::kSoundRate;

std::shared_ptr<const PcmClip> sound(const std::string& path) {
  std::string error;
  auto pcm = platform::loadPcm(std::string(VANTRY_BINARY_DIR) + "/assets/" + path + ".ogg", 2, kRate, error);
  EXPECT_TRUE(pcm) << error;
  return pcm;
}

// The volume of the play scene's audio source with this clip on this object.
float sceneVolume(const std::string& object, const std::string& clip) {
  std::ifstream in(std::string(VANTRY_SOURCE_DIR) + "/assets/scenes/Gameplay.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  float found = -1;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
    for (const auto& o : objects) {
      if (o.value("name", "") == object)
        for (const auto& c : o.value("components", nlohmann::json::array()))
          if (c.value("type", "") == "AudioSource" && c["settings"].value("clip", "") == clip)
            found = c["settings"].value("volume", 1.0f);
      if (o.contains("children")) walk(o["children"]);
    }
  };
  walk(scene["objects"]);
  EXPECT_GE(found, 0) << object << " plays no " << clip;
  return found;
}

struct Moment {
  std::vector<std::pair<size_t, MixVoice>> later;  // (frame at which it starts, voice)
};

// The egg bursts on the tap that opens it, the animal calls, the coins fly off and land one
// after another while the counter ticks, over the stage music.
Moment loudestMoment() {
  Moment m;
  uint64_t id = 1;
  auto add = [&](double at, const std::string& path, float volume, bool loop = false) {
    MixVoice v{id++, sound(path), 0, volume, loop};
    m.later.push_back({static_cast<size_t>(at * kRate), v});
  };
  add(0.0, "Sounds/Music/Stage00", sceneVolume("Musics", "Sounds/Music/Stage00"), true);
  add(0.0, "Sounds/Eggs/Hit", sceneVolume("BigEgg", "Sounds/Eggs/Hit"));
  add(0.0, "Sounds/ItemBreaker/RubberHammer", sceneVolume("ItemBreaker", "Sounds/ItemBreaker/RubberHammer"));
  add(0.02, "Sounds/Eggs/Open", sceneVolume("BigEgg", "Sounds/Eggs/Open"));
  add(0.05, "Sounds/Animals/lion-0001-L", 1.0f);
  const float launch = sceneVolume("GameCoins", "Sounds/Coins/CoinLaunch");
  const float arrive = sceneVolume("GameCoins", "Sounds/Coins/CoinArrive");
  const float counter = sceneVolume("GameCoins", "Sounds/Coins/Counter");
  for (int i = 0; i < 5; ++i) {
    add(0.05 + 0.03 * i, "Sounds/Coins/CoinLaunch", launch);
    add(0.1 + 0.04 * i, "Sounds/Coins/CoinArrive", arrive);
    add(0.12 + 0.06 * i, "Sounds/Coins/Counter", counter);
  }
  return m;
}

// Plays the moment through the mix in device-sized buffers; returns the largest sample.
float playMoment(float gain, platform::SoftLimiter* limiter, size_t& fullScale) {
  Moment m = loudestMoment();
  std::vector<MixVoice> playing;
  constexpr size_t kBuffer = 1024;
  std::vector<float> out(kBuffer * 2);
  float peak = 0;
  fullScale = 0;
  for (size_t at = 0; at < kRate * 1.5; at += kBuffer) {
    for (auto& [start, v] : m.later)
      if (v.clip && start >= at && start < at + kBuffer) {
        playing.push_back(v);
        v.clip = nullptr;
      }
    platform::mixVoices(out.data(), kBuffer, 2, playing, gain, limiter, kRate);
    for (float s : out) {
      peak = std::max(peak, std::fabs(s));
      if (std::fabs(s) >= 1.0f) ++fullScale;
    }
  }
  return peak;
}

TEST(LoudestMoment, StaysBelowFullScale) {
  size_t clippedRaw = 0, clipped = 0;
  // Summed as they come, the sounds of that moment go past full scale...
  float raw = playMoment(1.0f, nullptr, clippedRaw);
  EXPECT_GT(clippedRaw, 0u) << "the moment is not loud enough to show anything";
  // ...the game's mix keeps every sample below it.
  size_t clippedHeadroom = 0;
  float headroomOnly = playMoment(platform::kMixHeadroom, nullptr, clippedHeadroom);
  platform::SoftLimiter limiter;
  float peak = playMoment(platform::kMixHeadroom, &limiter, clipped);
  std::cout << "loudest moment: peak sample " << peak << "; with headroom and no limiter " << headroomOnly
            << " (" << clippedHeadroom << " samples at full scale); summed as they come " << raw << " ("
            << clippedRaw << " samples at full scale)\n";
  RecordProperty("peak_sample", std::to_string(peak));
  EXPECT_LT(peak, 1.0f);
  EXPECT_LE(peak, limiter.threshold + 1e-6f);
  EXPECT_EQ(clipped, 0u);
  EXPECT_GT(peak, 0.3f) << "turned down so far that the moment is hardly heard";
}

// A lone effect over the music is only turned down by the headroom, never by the limiter.
TEST(LoudestMoment, QuietPlayIsLeftAlone) {
  std::vector<MixVoice> voices{
      {1, sound("Sounds/Music/Stage00"), 0, sceneVolume("Musics", "Sounds/Music/Stage00"), true},
      {2, sound("Sounds/Eggs/Hit"), 0, sceneVolume("BigEgg", "Sounds/Eggs/Hit"), false}};
  std::vector<MixVoice> copy = voices;
  std::vector<float> plain(4096 * 2), limited(4096 * 2);
  platform::mixVoices(plain.data(), 4096, 2, voices, platform::kMixHeadroom);
  platform::SoftLimiter limiter;
  platform::mixVoices(limited.data(), 4096, 2, copy, platform::kMixHeadroom, &limiter, kRate);
  EXPECT_EQ(limiter.gain, 1.0f);
  EXPECT_EQ(plain, limited);
}

// Sounds load as the device plays them: music at the rate it was made at straight from the file,
// at another rate converted, a mono effect on both channels alike; a load given up stops early,
// and a file that is no sound is an error.
TEST(LoadPcm, ReadsAsTheDeviceWantsIt) {
  const std::string music = std::string(VANTRY_BINARY_DIR) + "/assets/Sounds/Music/Menu.ogg";
  const std::string effect = std::string(VANTRY_BINARY_DIR) + "/assets/Sounds/Eggs/Hit.ogg";
  platform::OggReader file;
  std::string error;
  ASSERT_TRUE(file.open(music, error)) << error;
  ASSERT_EQ(file.rate(), platform::kSoundRate);
  ASSERT_GT(file.frames(), 0u);

  auto asMade = platform::loadPcm(music, 2, platform::kSoundRate, error);
  ASSERT_TRUE(asMade) << error;
  EXPECT_EQ(asMade->frames(), file.frames());
  EXPECT_EQ(asMade->samples.capacity(), asMade->samples.size()) << "made its size once";
  auto faster = platform::loadPcm(music, 2, 48000, error);
  ASSERT_TRUE(faster) << error;
  EXPECT_NEAR(static_cast<double>(faster->frames()), file.frames() * 48000.0 / platform::kSoundRate, 1024.0);
  EXPECT_EQ(faster->rate, 48000);

  auto mono = platform::loadPcm(effect, 2, platform::kSoundRate, error);
  ASSERT_TRUE(mono) << error;
  ASSERT_GT(mono->frames(), 0u);
  int16_t loudest = 0;
  for (size_t f = 0; f < mono->frames(); ++f) {
    EXPECT_EQ(mono->samples[2 * f], mono->samples[2 * f + 1]) << "frame " << f;
    loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(mono->samples[2 * f])));
  }
  EXPECT_GT(loudest, 1000) << "the effect is heard";

  const std::atomic<bool> givenUp{false};
  auto stopped = platform::loadPcm(music, 2, platform::kSoundRate, error, &givenUp);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->frames(), 0u);

  // Played as it is decoded: at once, at the clock's position, with nothing left decoding.
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::AudioDevice device([](const std::string&) {});
  if (device.open()) {
    engine::AudioClip piece;
    piece.file = music;
    piece.length = static_cast<double>(file.frames()) / file.rate();
    piece.sampleRate = file.rate();
    piece.channels = file.channels();
    double clock = 50.0;
    device.setClock([&] { return clock; });
    device.voiceStarted(1, piece, piece.length * 2.5, 1.0f, true);
    EXPECT_EQ(device.decoding(), 0u);
    EXPECT_EQ(device.voiceCount(), 1u) << "a looping piece joins half-way through its third time";
    device.voiceStarted(2, piece, piece.length + 1.0, 1.0f, false);
    EXPECT_EQ(device.voiceCount(), 1u) << "a piece that would have ended is not started";
    device.voiceStopped(1);
    EXPECT_EQ(device.voiceCount(), 0u);
  }

  const std::string notSound = ::testing::TempDir() + "not-a-sound.ogg";
  std::ofstream(notSound) << "not a sound at all";
  error.clear();
  EXPECT_FALSE(platform::loadPcm(notSound, 2, platform::kSoundRate, error));
  EXPECT_NE(error.find("cannot decode"), std::string::npos) << error;
  std::remove(notSound.c_str());
}

// Music played as it is decoded comes from the file's bytes held in memory: the samples the file
// holds, and a file that cannot be read is an error.
TEST(OggStream, PlaysWhatTheFileHolds) {
  const std::string music = std::string(VANTRY_BINARY_DIR) + "/assets/Sounds/Music/Menu.ogg";
  platform::OggReader file;
  platform::OggStream stream;
  std::string error;
  ASSERT_TRUE(file.open(music, error)) << error;
  ASSERT_TRUE(stream.open(music, error)) << error;
  EXPECT_EQ(stream.reader().frames(), file.frames());
  std::vector<int16_t> want(4096 * static_cast<size_t>(file.channels()));
  ASSERT_EQ(file.read(want.data(), 4096), 4096u);
  size_t got = 0;
  const int16_t* have = stream.read(4096, got);
  ASSERT_EQ(got, 4096u);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), have));

  platform::OggStream missing;
  error.clear();
  EXPECT_FALSE(missing.open(music + ".missing", error));
  EXPECT_FALSE(error.empty());
}

TEST(SoftLimiter, TurnsDownAtOnceAndComesBackSlowly) {
  platform::SoftLimiter limiter;
  std::vector<float> loud(100, 1.7f), quiet(4800, 0.1f);
  limiter.process(loud.data(), loud.size(), 1, kRate);
  for (float s : loud) EXPECT_NEAR(s, limiter.threshold, 1e-6f);
  limiter.process(quiet.data(), quiet.size(), 1, kRate);
  EXPECT_LT(quiet.front(), 0.1f) << "no jump back up";
  EXPECT_GT(quiet.back(), quiet.front());
  EXPECT_LT(quiet.back(), 0.1f);  // 0.1 s is shorter than the release
  std::vector<float> more(48000, 0.1f);
  limiter.process(more.data(), more.size(), 1, kRate);
  EXPECT_NEAR(more.back(), 0.1f, 1e-4f);
}

TEST(StartFrame, OffsetsInSeconds) {
  PcmClip c;
  c.channels = 1;
  c.rate = 10;
  c.samples.assign(30, 0);  // 3 seconds
  struct Case {
    double offset;
    bool loop;
    size_t want;
  } cases[] = {{0, false, 0},  {1.5, false, 15}, {4.5, false, 30}, {4.5, true, 15},
               {3.0, true, 0}, {-1, false, 0},   {NAN, true, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.offset) + (k.loop ? " loop" : ""));
    EXPECT_EQ(platform::startFrame(c, k.offset, k.loop), k.want);
  }
}

}  // namespace

namespace {

// A mono 16-bit WAV of `seconds` at 48 kHz: over a megabyte from 11 s on, so it decodes on a helper.
std::string writeWav(const std::string& name, double seconds) {
  const uint32_t rate = 48000, frames = static_cast<uint32_t>(seconds * rate), bytes = frames * 2;
  std::string file = ::testing::TempDir() + name;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate),
      u32(rate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
  std::vector<int16_t> samples(frames, 1000);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  return file;
}

struct LongClipCase {
  const char* what;
  bool loop;
  double clockAtReady;  // the clip was started at clock 100, 12 s long
  int stopAfterPolls;   // -1: never stopped; 0: stopped in the frame it started; 1: once decoding
  bool startAgain;      // started again right after it was stopped
  size_t voicesAfter;
};

}  // namespace

// A long clip decodes on a helper: its voice starts when the clip is ready, at the position the
// game clock says it has reached, and not at all once it would have ended or was stopped.
TEST(AudioDevice, LongClipsJoinWhenDecodedAtTheClocksPosition) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::AudioDevice device([](const std::string&) {});
  if (!device.open()) GTEST_SKIP() << "no dummy audio driver";
  const LongClipCase cases[] = {
      {"still playing", false, 105.0, -1, false, 1},
      {"ended while decoding", false, 113.0, -1, false, 0},
      {"looping past its end", true, 113.0, -1, false, 1},
      {"stopped in the frame it started", false, 105.0, 0, false, 0},
      {"stopped while decoding", false, 105.0, 1, false, 0},
      {"stopped and started again", false, 105.0, 1, true, 1},
  };
  uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own each time: a clip already decoded starts at once.
    engine::AudioClip clip;
    clip.file = writeWav("long-clip-" + std::to_string(id) + ".wav", 12.0);
    double clock = 100.0;
    device.setClock([&] { return clock; });
    device.voiceStarted(++id, clip, 0.0, 1.0f, c.loop);
    EXPECT_EQ(device.voiceCount(), 0u) << "the main thread does not wait for the decode";
    for (int polls = 0;; ++polls) {
      if (polls == c.stopAfterPolls) {
        device.voiceStopped(id);
        if (c.startAgain) device.voiceStarted(++id, clip, 0.0, 1.0f, c.loop);
      }
      if (polls >= 500 || (polls > c.stopAfterPolls && device.decoding() == 0)) break;
      if (polls > 0) clock = c.clockAtReady, SDL_Delay(10);
      device.poll();
    }
    ASSERT_EQ(device.decoding(), 0u);
    EXPECT_EQ(device.voiceCount(), c.voicesAfter);
    device.voiceStopped(id);
    std::remove(clip.file.c_str());
  }
}

namespace {

// The largest step from one sample to the next, counting the step in from `before`.
float largestStep(const std::vector<float>& s, float before) {
  float prev = before, step = 0;
  for (float v : s) step = std::max(step, std::fabs(v - prev)), prev = v;
  return step;
}

}  // namespace

// A stopped voice fades out and is then dropped; music fades in; a scene change that stops one
// piece and starts the next cross-fades them, without a step anywhere.
TEST(MixVoices, StopsFadeOutAndMusicCrossFades) {
  constexpr int rate = 1000;
  auto steady = clip(std::vector<float>(5000, 0.5f), 1, rate);
  std::vector<MixVoice> voices{{1, steady, 0, 1.0f, false}};
  mix(voices, 100);
  platform::fadeOut(voices[0], platform::kStopFadeSeconds, rate);  // 15 frames
  std::vector<float> out = mix(voices, 30);
  EXPECT_TRUE(voices.empty()) << "dropped once silent";
  EXPECT_NEAR(out[0], 0.5f * 14 / 15, 1e-4);
  EXPECT_EQ(out[20], 0.0f);
  EXPECT_LE(largestStep(out, 0.5f), 0.5f / 15 + 1e-4) << "no step on the way down";

  std::vector<MixVoice> scene{{1, steady, 0, 1.0f, true}};
  mix(scene, 200);
  platform::fadeOut(scene[0], platform::kLoopFadeSeconds, rate);
  MixVoice next{2, steady, 0, 1.0f, true};
  platform::fadeIn(next, platform::kLoopFadeSeconds, rate);
  scene.push_back(next);
  out = mix(scene, 600);
  for (float v : out) EXPECT_NEAR(v, 0.5f, 0.002f) << "the two pieces sum to one level";
  ASSERT_EQ(scene.size(), 1u);
  EXPECT_EQ(scene[0].id, 2u);
  EXPECT_EQ(scene[0].fadeStep, 0.0f) << "faded in fully";

  // Muted, a fade still runs its course, so the voice ends on time.
  std::vector<MixVoice> muted{{3, steady, 0, 1.0f, false}};
  platform::fadeOut(muted[0], platform::kStopFadeSeconds, rate);
  mix(muted, 20, 1, 0.0f);
  EXPECT_TRUE(muted.empty());
}
