/*
 * Checks sound at three levels: an AudioSource driven by world frames, the WAV and Ogg header
 * readers called straight on files, and a SoundLedger that reports to a recording sink with no
 * world behind it. The source tests write their WAVs into the temporary asset folder first, then
 * load a scene whose component names one of them. Time moves by 0.02 s frames or by the time
 * handed to the ledger, not by a real clock, so expected positions are plain sums.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "EngineTestSupport.h"
#include "platform/engine/Resources.h"

using enginetest::Env;

namespace {

// A silent mono WAV of the given length (the header says `bits` per sample; data is 16-bit).
void writeWav(const std::string& file, double seconds, int rate = 8000, uint16_t channels = 1,
              uint16_t bits = 16) {
  // Counts samples for one channel and drops the fraction: 0.5 s at 8000 Hz gives 4000 samples and
  // 8000 data bytes, while a rate of 0 gives an empty data chunk.
  uint32_t samples = static_cast<uint32_t>(seconds * rate);
  uint32_t data = samples * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  // Byte rate and block size stay at 2 bytes a frame whatever the arguments say; two channels of 8
  // bits also come to 2, so that header agrees with itself.
  u32(rate * 2);
  u16(2);
  u16(bits);
  out.write("data", 4);
  u32(data);
  std::string zeros(data, '\0');
  out.write(zeros.data(), data);
}

struct AudioEnv : Env {
  // Owned by the world, so it is good only while scene S stays loaded.
  engine::AudioSource* src = nullptr;
  AudioEnv() {
    std::filesystem::create_directories(dir + "/Sounds");
    writeWav(dir + "/Sounds/one.wav", 1.0);
    writeWav(dir + "/Sounds/short.wav", 0.25);
    scene(
        "S",
        R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "settings": {"clip": "Sounds/one"}}]}]})");
    w().loadSceneNow("S");
    src = w().find("A")->getComponent<engine::AudioSource>();
  }
  void run(double seconds) {
    // Rounded, because a quotient just under a whole number would lose a frame to truncation; 0.5
    // s makes 25 frames.
    const int frames = static_cast<int>(std::lround(seconds / 0.02));
    for (int i = 0; i < frames; ++i) w().frame(0.02);
  }
};

TEST(Audio, ClipLengthComesFromTheFileAndPlayingEndsWithIt) {
  AudioEnv e;
  EXPECT_NEAR(e.src->clipLength(), 1.0, 1e-6);
  e.src->play();
  EXPECT_TRUE(e.src->isPlaying());
  e.run(0.5);
  EXPECT_NEAR(e.src->time(), 0.5, 1e-6);
  e.run(0.6);
  EXPECT_FALSE(e.src->isPlaying());
}

TEST(Audio, OneShotsOverlapAndStopStopsAllOnTheSource) {
  AudioEnv e;
  auto shortClip = e.w().resources().clip("Sounds/short");
  e.src->playOneShot(shortClip);
  e.src->playOneShot(shortClip);
  e.src->play();
  size_t voices = 0;
  for (auto& v : e.w().soundLedger().voices()) voices += v.source == e.src;
  EXPECT_EQ(voices, 3u);
  // No frame has run, so the one-shots cannot have ended by themselves; an empty ledger shows that
  // stop() reached them as well.
  e.src->stop();
  EXPECT_FALSE(e.src->isPlaying());
  EXPECT_TRUE(e.w().soundLedger().voices().empty());
}

TEST(Audio, PlayPositionCanBeSetAndLoopsWrap) {
  AudioEnv e;
  e.src->loop = true;
  // play() is not called here, yet the position must run on: 0.75 + 0.5 = 1.25, which wraps to
  // 0.25 in a 1 s clip.
  e.src->setTime(0.75);
  e.run(0.5);
  EXPECT_NEAR(e.src->time(), 0.25, 1e-6);
  EXPECT_TRUE(e.src->isPlaying());
}

// A header whose samples are not whole bytes, or that has no rate or no channel, is refused
// rather than giving a clip of infinite or undefined length.
TEST(Audio, WavHeadersWithoutAUsableSampleSizeAreRefused) {
  Env e;
  struct Case {
    int rate;
    uint16_t channels, bits;
    bool ok;
  };
  const Case cases[] = {{8000, 1, 16, true},  {8000, 2, 8, true}, {8000, 1, 4, false}, {8000, 1, 1, false},
                        {8000, 1, 12, false}, {0, 1, 16, false},  {8000, 0, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bits");
    const std::string file = e.dir + "/clip.wav";
    writeWav(file, 0.5, c.rate, c.channels, c.bits);
    // Starts negative so that a reader that returns true without setting it fails the check below.
    double seconds = -1;
    int rate = 0, channels = 0;
    ASSERT_EQ(engine::readWavInfo(file, seconds, rate, channels), c.ok);
    if (c.ok) {
      EXPECT_TRUE(std::isfinite(seconds));
      EXPECT_GT(seconds, 0);
    }
  }
}

// A shipped sound's header gives its exact length; a file cut short, or that is no Vorbis stream,
// gives no clip rather than a wrong length.
TEST(Audio, OggHeadersGiveTheLengthAndDamagedFilesAreRefused) {
  Env e;
  const std::string shipped = std::string(VANTRY_BINARY_DIR) + "/assets/Sounds/Eggs/Hit.ogg";
  std::ifstream in(shipped, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 200u) << shipped;
  double seconds = -1;
  int rate = 0, channels = 0;
  ASSERT_TRUE(engine::readOggInfo(shipped, seconds, rate, channels));
  EXPECT_EQ(rate, 44100);
  EXPECT_TRUE(channels == 1 || channels == 2);
  EXPECT_GT(seconds, 0.02);
  EXPECT_LT(seconds, 2.0);
  struct Case {
    const char* what;
    std::string content;
  };
  std::string notVorbis = bytes;
  // An Ogg page header is 27 bytes plus a table whose entry count is byte 26; the packet follows
  // with a type byte, then the word vorbis, whose first letter is overwritten here. The cast keeps
  // a count above 127 from turning negative.
  notVorbis[27 + static_cast<unsigned char>(bytes[26]) + 1] = 'X';
  for (const Case& c :
       {Case{"empty", ""}, Case{"a WAV", "RIFF....WAVEfmt "}, Case{"cut in the header", bytes.substr(0, 40)},
        Case{"cut short", bytes.substr(0, bytes.size() - 30)}, Case{"another codec", notVorbis}}) {
    SCOPED_TRACE(c.what);
    const std::string file = e.dir + "/clip.ogg";
    std::ofstream(file, std::ios::binary) << c.content;
    EXPECT_FALSE(engine::readOggInfo(file, seconds, rate, channels));
  }
}

}  // namespace

namespace {

// What the sound device is told.
struct RecordingSink : engine::AudioSink {
  struct Start {
    uint64_t voice;
    double offset;
    float volume;
    bool loop;
  };
  void voiceStarted(uint64_t voice, const engine::AudioClip&, double offset, float volume,
                    bool loop) override {
    starts.push_back({voice, offset, volume, loop});
  }
  void voiceStopped(uint64_t voice) override { stops.push_back(voice); }
  std::vector<Start> starts;
  std::vector<uint64_t> stops;
};

}  // namespace

// The player's volumes: music is what loops, effects the rest; a change reaches the voices that
// play, each again from where it stands.
TEST(MixerVolumes, MusicAndEffectsVolumesReachPlayingVoicesWhereTheyStand) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->length = 10;
  engine::SoundLedger mixer;
  RecordingSink sink;
  mixer.setSink(&sink);
  const uint64_t music = mixer.start(nullptr, clip, 0.0, 0.0, 0.8f, true, true);
  const uint64_t effect = mixer.start(nullptr, clip, 1.0, 0.0, 0.5f, false, false);
  ASSERT_EQ(sink.starts.size(), 2u);
  EXPECT_FLOAT_EQ(sink.starts[0].volume, 0.8f);

  // At 3.0 the music, begun at 0.0, stands at 3.0 and sounds at 0.8 x 0.5 = 0.4; the effect, begun
  // at 1.0, stands at 2.0 with 0.5 x 0.2 = 0.1.
  mixer.setVolumes(0.5f, 0.2f, 3.0);
  ASSERT_EQ(sink.stops, (std::vector<uint64_t>{music, effect}));
  ASSERT_EQ(sink.starts.size(), 4u);
  EXPECT_EQ(sink.starts[2].voice, music);
  EXPECT_DOUBLE_EQ(sink.starts[2].offset, 3.0);
  EXPECT_FLOAT_EQ(sink.starts[2].volume, 0.4f);
  EXPECT_EQ(sink.starts[3].voice, effect);
  EXPECT_DOUBLE_EQ(sink.starts[3].offset, 2.0);
  EXPECT_FLOAT_EQ(sink.starts[3].volume, 0.1f);

  // Out of range or not a number: the nearest allowed, or full.
  mixer.setVolumes(7.0f, std::nanf(""), 4.0);
  EXPECT_FLOAT_EQ(mixer.musicVolume(), 1.0f);
  EXPECT_FLOAT_EQ(mixer.effectsVolume(), 1.0f);
  // Counted after the clamped call, which may itself restart voices; both volumes are now 1, so
  // setting 1 again must tell the sink nothing.
  const size_t told = sink.starts.size();
  mixer.setVolumes(1.0f, 1.0f, 4.0);
  EXPECT_EQ(sink.starts.size(), told) << "no change, nothing restarted";
}
