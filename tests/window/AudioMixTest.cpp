// Mixing voices the way the audio device's callback does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sdl/AudioMix.h"

namespace {

using platform::MixVoice;
using platform::PcmClip;

// Samples are interleaved, so a frame is one value per channel: eight floats with two channels
// make four frames. The tests below count positions in frames, not in floats.
std::shared_ptr<const PcmClip> clip(std::vector<float> samples, int channels = 1, int rate = 10) {
  auto c = std::make_shared<PcmClip>();
  c->samples = std::move(samples);
  c->channels = channels;
  c->rate = rate;
  return c;
}

// The voices come in by reference because mixing moves each voice's frame forward and erases the
// ones that have finished. A second call with the same vector therefore continues where the first
// stopped.
std::vector<float> mix(std::vector<MixVoice>& voices, size_t frames, int channels = 1, float gain = 1) {
  std::vector<float> out(frames * static_cast<size_t>(channels), 99.0f);  // stale data must be overwritten
  platform::mixVoices(out.data(), frames, channels, voices, gain);
  return out;
}

void expectSamples(const std::vector<float>& got, const std::vector<float>& want) {
  // A size mismatch leaves this helper before the loop can index past the end of `want`; the
  // calling test itself carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "sample " << i;
}

TEST(MixVoices, OneShotsOverlapAndEndOnTheirOwn) {
  auto longer = clip({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 2);  // 4 stereo frames
  auto shorter = clip({0.2f, 0.2f, 0.2f, 0.2f}, 2);                         // 2 stereo frames
  std::vector<MixVoice> voices{{1, longer, 0, 1.0f, false}, {2, shorter, 0, 0.5f, false}};
  // Frames 0 and 1 carry both voices, 0.1 * 1.0 + 0.2 * 0.5 = 0.2 a channel. Frame 2 has only the
  // longer one left, at 0.1.
  expectSamples(mix(voices, 3, 2), {0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f});
  ASSERT_EQ(voices.size(), 1u);  // the shorter one played out
  EXPECT_EQ(voices[0].id, 1u);
  // Three of the longer clip's four frames are spent, so one frame sounds and the other two are
  // silence.
  expectSamples(mix(voices, 3, 2), {0.1f, 0.1f, 0, 0, 0, 0});
  EXPECT_TRUE(voices.empty());
}

TEST(MixVoices, LoopsWrapAndStay) {
  // The voice starts on frame 2, the last of three, so the wrap comes after a single sample. Five
  // frames on, its position is (2 + 5) mod 3 = 1.
  std::vector<MixVoice> voices{{7, clip({0.1f, 0.2f, 0.3f}), 2, 1.0f, true}};
  expectSamples(mix(voices, 5), {0.3f, 0.1f, 0.2f, 0.3f, 0.1f});
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].frame, 1u);
}

TEST(MixVoices, ClampsLoudSums) {
  // Both voices share one clip, which works because the position is kept in the voice and the clip
  // is const. Their sums of 1.6 and -1.6 are cut to 1 and -1.
  auto loud = clip({0.8f, -0.8f});
  std::vector<MixVoice> voices{{1, loud, 0, 1, false}, {2, loud, 0, 1, false}};
  expectSamples(mix(voices, 2), {1.0f, -1.0f});
}

TEST(MixVoices, MutedVoicesStayInTime) {
  std::vector<MixVoice> voices{{1, clip({0.5f, 0.5f, 0.5f, 0.5f}), 0, 1, false}};
  // Zero gain silences the output but still uses up three of the four frames, so the next call at
  // full gain gets only the last 0.5 and then silence.
  expectSamples(mix(voices, 3, 1, 0.0f), {0, 0, 0});
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].frame, 3u);
  expectSamples(mix(voices, 2), {0.5f, 0});
}

// All three are erased by the first mix instead of being kept as silent voices, even the loop,
// which would otherwise never end.
TEST(MixVoices, DropsVoicesItCannotPlay) {
  std::vector<MixVoice> voices{{1, clip({0.5f, 0.5f}, 2), 0, 1, false},  // stereo on a mono device
                               {2, clip({}), 0, 1, true},                // an empty loop must not spin
                               {3, nullptr, 0, 1, false}};
  expectSamples(mix(voices, 2), {0, 0});
  EXPECT_TRUE(voices.empty());
}

TEST(StartFrame, OffsetsInSeconds) {
  PcmClip c;
  c.channels = 1;
  c.rate = 10;
  c.samples.assign(30, 0.0f);  // 3 seconds
  // At 10 frames a second, 4.5 s is frame 45 of 30: a one-shot stops at 30, with nothing left to
  // play, while a loop wraps to 15. Negative and NaN offsets start at 0.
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
