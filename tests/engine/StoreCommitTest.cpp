/*
 * Checks when written preferences reach their store: at the end of a frame, and at a later frame
 * if the commit failed. The backend here copies commits into a map the test can read, and throws
 * while a flag owned by the test is set.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using enginetest::Env;

namespace {

// A store that refuses commits while told to, as a full disk would.
class Flaky : public platform::PreferencesBackend {
 public:
  explicit Flaky(bool* failing) : failing_(failing) {}
  platform::PrefMap load() override { return {}; }
  void commit(const platform::PrefMap& changes, const std::map<std::string, bool>&) override {
    // Throws before it touches stored, so a refused commit leaves the earlier values whole.
    if (*failing_) throw std::runtime_error("disk full");
    for (auto& [k, v] : changes) stored[k] = v;
  }
  platform::PrefMap stored;

 private:
  bool* failing_;
};

TEST(StoreCommit, AFrameThatWroteIsCommittedAtItsEndAndAFailureIsRetriedWithoutLosingValues) {
  bool failing = false;
  auto backend = std::make_unique<Flaky>(&failing);
  // Kept because ownership moves into prefs on the next line; good only while prefs holds the
  // backend.
  Flaky* raw = backend.get();
  platform::Preferences prefs(std::move(backend));
  platform::Services s;
  s.prefs = &prefs;
  Env env(s);
  env.scene("S", R"({"objects": [{"name": "A"}]})");
  env.w().loadSceneNow("S");
  prefs.setInt("STAGE", 3);
  EXPECT_FALSE(raw->stored.count("STAGE")) << "nothing reaches the store before the frame ends";
  env.w().frame(0.02);
  EXPECT_EQ(raw->stored["STAGE"].i, 3);

  failing = true;
  prefs.setInt("STAGE", 4);
  for (int i = 0; i < 5; ++i) env.w().frame(0.02);
  EXPECT_EQ(raw->stored["STAGE"].i, 3);
  EXPECT_EQ(prefs.getInt("STAGE"), 4) << "the game keeps what it wrote";
  EXPECT_EQ(env.lines("Preferences: commit failed").size(), 1u) << "said once, not every frame";
  failing = false;
  // Nothing is written before this frame, so the 4 that arrives is the value from the failed
  // commits.
  env.w().frame(0.02);
  EXPECT_EQ(raw->stored["STAGE"].i, 4);
  EXPECT_EQ(env.lines("Preferences: committed again").size(), 1u);
}

}  // namespace
