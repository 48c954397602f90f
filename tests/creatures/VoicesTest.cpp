/*
 * Checks the player of animal voices, its use by Animal, and the plate that shows the number in a
 * creature's name. The fixture provides clips for a lion and a whale, and any other name serves as
 * an animal without a voice. Playing is judged by the returned length and by the world's sound
 * ledger, which is compared with the world's clock.
 */
#include <gtest/gtest.h>

#include "game/creatures/Animal.h"
#include "game/creatures/Nomes.h"
#include "game/creatures/Voices.h"
#include "support/SmallWorld.h"

namespace {

using game::Voices;

// Counts the voices on one source that still sound. A 1.2 second clip started at time 2 counts
// until 3.2; ledger entries past their end are skipped.
int voicesOn(engine::World& w, const engine::AudioSource* src) {
  int n = 0;
  for (auto& v : w.soundLedger().voices())
    if (v.source == src && v.startTime + v.clip->length > w.time()) ++n;
  return n;
}

struct VoicesTest : ::testing::Test {
  testing_support::SmallWorld sw;
  void SetUp() override {
    sw.wav("Sounds/Animals/lion-0001-L", 1.2);
    sw.wav("Sounds/Animals/whale-0001-S", 6.0);
    sw.scene(R"([
      {"name": "Voices", "components": [{"type": "AudioSource"}, {"type": "Voices"}]},
      {"name": "Animal", "components": [{"type": "SpriteRenderer"}, {"type": "Animal"}]}
    ])");
  }
};

// The second play must not cut off the first, and one stop ends both.
TEST_F(VoicesTest, PlaysOneShotsThatOverlapAndStopTogether) {
  Voices* v = Voices::instance();
  ASSERT_NE(v, nullptr);
  auto* src = v->getComponent<engine::AudioSource>();
  EXPECT_FLOAT_EQ(v->PlayVoice("lion-0001-L"), 1.2f);
  EXPECT_FLOAT_EQ(v->PlayVoice("lion-0001-L"), 1.2f);
  EXPECT_EQ(voicesOn(sw.w(), src), 2);
  v->StopVoice("lion-0001-L");
  EXPECT_EQ(voicesOn(sw.w(), src), 0);
}

// The six-second whale voice is a witness: it must survive both a play and a stop for a name that
// has no clip.
TEST_F(VoicesTest, NothingToPlayGivesZeroAndLeavesTheSourceAlone) {
  Voices* v = Voices::instance();
  auto* src = v->getComponent<engine::AudioSource>();
  v->PlayVoice("whale-0001-S");
  EXPECT_EQ(v->PlayVoice(""), 0.0f);
  EXPECT_EQ(v->PlayVoice("missing-0001-L"), 0.0f);
  v->StopVoice("");
  v->StopVoice("missing-0001-L");
  EXPECT_EQ(voicesOn(sw.w(), src), 1);
}

// The lion gives 1.2 + 0.5 = 1.7 and the cat, without a clip, 0 + 0.5. The 1.8 is the value before
// any voice was played.
TEST_F(VoicesTest, AnimalEffectTimeIsVoiceLengthPlusHalfASecond) {
  auto* a = sw.comp<game::Animal>("Animal");
  EXPECT_FLOAT_EQ(a->timeEffect, 1.8f);
  a->ChooseAnimal("lion-0001-L");
  a->PlayVoice();
  EXPECT_FLOAT_EQ(a->timeEffect, 1.7f);
  a->ChooseAnimal("cat-0001-L");  // no clip
  a->PlayVoice();
  EXPECT_FLOAT_EQ(a->timeEffect, 0.5f);
  a->ChooseAnimal("whale-0001-S");
  a->PlayVoice();
  a->StopVoice();
  EXPECT_EQ(voicesOn(sw.w(), Voices::instance()->getComponent<engine::AudioSource>()), 0);
}

// The second scene brings a Voices object of its own. The instance from the first scene must
// survive the load, remain the sole player and still find its clips.
TEST_F(VoicesTest, TheFirstPlayerServesLaterScenes) {
  Voices* first = Voices::instance();
  sw.write("scenes/Second.json", R"({"objects": [
    {"name": "Voices", "components": [{"type": "AudioSource"}, {"type": "Voices"}]}]})");
  sw.w().loadSceneNow("Second");
  sw.ticks(2);
  EXPECT_EQ(Voices::instance(), first);
  int players = 0;
  sw.w().forEachObject(false, [&](engine::GameObject& o) { players += o.getComponent<Voices>() ? 1 : 0; });
  EXPECT_EQ(players, 1);
  EXPECT_FLOAT_EQ(first->PlayVoice("lion-0001-L"), 1.2f);
}

// The number is padded to six digits, so 7 becomes 000007 while 123456 fills the plate. Missing
// digits, letters and a number too large for an int all fall back to 0 instead of failing.
TEST(Nomes, NumberAndPlate) {
  struct Case {
    const char* nome;
    int n;
    const char* sprite;
  } cases[] = {
      {"Zibbet251", 251, "Sprites/Names/000251"},      {"Zibbet7", 7, "Sprites/Names/000007"},
      {"Zibbet25", 25, "Sprites/Names/000025"},        {"Zibbet123456", 123456, "Sprites/Names/123456"},
      {"Zibbet", 0, "Sprites/Names/000000"},           {"Zibbetabc", 0, "Sprites/Names/000000"},
      {"Zibbet99999999999", 0, "Sprites/Names/000000"}};
  testing_support::SmallWorld sw;
  sw.scene(R"([{"name": "Nomes", "components": [{"type": "SpriteRenderer"}, {"type": "Nomes"}]}])");
  auto* plate = sw.comp<game::Nomes>("Nomes");
  for (auto& c : cases) {
    EXPECT_EQ(game::Nomes::GetNumZibbet(c.nome), c.n) << c.nome;
    plate->ChooseName(c.nome);
    EXPECT_EQ(sw.obj("Nomes")->getComponent<engine::SpriteRenderer>()->spritePath(), c.sprite) << c.nome;
  }
}

}  // namespace
