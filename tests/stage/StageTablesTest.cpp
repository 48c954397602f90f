// The cases that decide what a player sees, as tables over the real play scene.
#include <cmath>

#include "game/effects/Zoom.h"
#include "game/stage/Background.h"
#include "game/stage/EggMovements.h"
#include "game/stage/ProgressBar.h"
#include "platform/backends/ScriptedDevice.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// Loads the play scene once per test. The tests then write fields of the live BigEgg and call the
// single method that reads them, so a table of cases runs without playing up to each one.
class StageTables : public testing::Test {
 protected:
  // The first step lets the game start, and the one after the load lets the scene's objects start.
  // The egg pointer belongs to this load, so a test that loaded again would have to fetch it anew.
  void SetUp() override {
    g.step();
    ASSERT_TRUE(g.load("Gameplay"));
    g.step();
    egg = p.egg();
    ASSERT_NE(egg, nullptr);
  }
  // Uses findAny, so it also reaches digits that are hidden at the moment. The name must exist in
  // the scene, as the result is used at once.
  game::StageNumbers* digit(const std::string& name) {
    return g.findAny(name)->getComponent<game::StageNumbers>();
  }
  // Must stay declared before p, which is built from it: members are initialised in the order of
  // declaration.
  TestGame g;
  StagePlayer p{g};
  game::BigEgg* egg = nullptr;
};

TEST_F(StageTables, BackgroundAndMusicByStage) {
  struct Case {
    int stage, real;
    const char* name;
    int music;
  };
  // Stages repeat the backgrounds 1 to 32: stage 45 gives (45 - 1) % 32 + 1 = 13, and 64 and 96
  // both give 32. Stages 100 and 200 leave the cycle and take 33, where the formula would give 4
  // and 8. The two rows for 100 show that numeroFaseReal does not change the result there.
  const Case cases[] = {
      {1, 0, "000001-AGLW", 0},  {2, 0, "000002-AGL", 9},   {7, 0, "000007-AGLD", 1},
      {18, 0, "000018-AS", 11},  {19, 0, "000019-AGL", 0},  {20, 0, "000020-AGLW", 0},
      {32, 0, "000032-S", 0},    {45, 0, "000013-AGL", 2},  {64, 0, "000032-S", 0},
      {96, 0, "000032-S", 0},    {100, 0, "000033-AGL", 0}, {100, 20, "000033-AGL", 0},
      {200, 0, "000033-AGL", 0}, {33, 0, "000001-AGLW", 0}, {2147483647, 0, "000031-AGL", 0},
  };
  auto* bg = g.world().findWithTag("Background")->getComponent<game::Background>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    egg->numeroFase = c.stage;
    egg->numeroFaseReal = c.real;
    std::string name = egg->GetBackgroundName();
    EXPECT_EQ(name, c.name);
    // A name is six digits, a dash and the type codes, so the codes start at index 7: "000013-AGL"
    // gives 13 and "AGL".
    EXPECT_EQ(egg->typesBackground, name.substr(7));
    bg->ChooseBackground(name);
    EXPECT_EQ(bg->nameBackground, name);
    EXPECT_EQ(bg->numBackground, std::stoi(name.substr(0, 6)));
    EXPECT_EQ(bg->spRenderer->spritePath(), "Sprites/Backgrounds/" + name);
    EXPECT_EQ(bg->transform().localScale, engine::Vec3(0.79f, 0.79f, 0));
    // The music follows the background number and not the stage: stage 45 has background 13 and so
    // music 2.
    EXPECT_EQ(game::BigEgg::MusicIndex(bg->numBackground), c.music);
  }
}

TEST_F(StageTables, StageMusicPlaysOneSourceByBackground) {
  auto* bg = g.world().findWithTag("Background")->getComponent<game::Background>();
  // The background has to be chosen first, because PlayMusic picks its source from it. Background
  // 2 stands for source 9, as in the table above.
  bg->ChooseBackground("000002-AGL");
  egg->PlayMusic();
  auto sources = g.findAny("Musics")->getComponents<engine::AudioSource>();
  // The music table goes up to index 11, so at least 12 sources are needed.
  ASSERT_GE(sources.size(), 12u);
  // Looks at every source, so one that was left playing beside the right one fails too.
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]->isPlaying(), i == 9) << i;
}

TEST_F(StageTables, AnEmptyBackgroundNameDrawsOneOfTheFirstSeventeenAndKeepsItsCodes) {
  auto* bg = g.world().findWithTag("Background")->getComponent<game::Background>();
  g.prefs().remove("STAGE");
  bg->ChooseBackground("");
  EXPECT_EQ(bg->nameBackground, "000001-AGLW") << "a fresh install always gets background 1";
  g.prefs().setInt("STAGE", 4);
  // The choice is a random draw, so it is repeated to give a number outside 1 to 17 a chance to
  // show up.
  for (int i = 0; i < 40; ++i) {
    bg->ChooseBackground("");
    EXPECT_GE(bg->numBackground, 1);
    EXPECT_LE(bg->numBackground, 17);
    EXPECT_EQ(bg->nameBackground, bg->NameOf(bg->numBackground));
  }
  // Names with no number, with a number past the last background, or with no codes. Whatever is
  // chosen instead, the stored name and number must belong together.
  for (const char* bad : {"garbage", "000040-AGL", "000005-S", "-AGL", "000005"}) {
    bg->ChooseBackground(bad);
    EXPECT_EQ(bg->nameBackground, bg->NameOf(bg->numBackground)) << bad;
  }
}

TEST_F(StageTables, PanelBackdropByLocalHour) {
  struct Case {
    int hour, minute;
    const char* sprite;
  };
  // Night runs from 20:00 to 5:59, and the cases stand on both sides of each change as well as at
  // midnight.
  const Case cases[] = {{19, 59, "Sprites/Backgrounds/Day"},
                        {20, 0, "Sprites/Backgrounds/Night"},
                        {5, 59, "Sprites/Backgrounds/Night"},
                        {6, 0, "Sprites/Backgrounds/Day"},
                        {0, 0, "Sprites/Backgrounds/Night"}};
  auto* bg = g.world().findWithTag("Background")->getComponent<game::Background>();
  for (const auto& c : cases) {
    // Only the scripted clock changes between cases, so the hour must be read again at each call.
    g.app().scriptedDevice()->time = {2026, 5, 1, c.hour, c.minute, 0};
    bg->ChooseBackgroundDefault();
    EXPECT_EQ(bg->spRenderer->spritePath(), c.sprite) << c.hour << ":" << c.minute;
    // The panel backdrop has its own scale, unlike the 0.79 of the stage backgrounds, so switching
    // between the two has to set it each time.
    EXPECT_EQ(bg->transform().localScale, engine::Vec3(1.119653f, 1.119653f, 0));
    EXPECT_EQ(bg->transform().position().x, 0);
  }
}

TEST_F(StageTables, CrackThresholds) {
  struct Case {
    int open;
    int at[5];
  };
  // Crack k appears at open * k / 6 hits, rounded up. For 10 hits that is 1.67, 3.33, 5, 6.67 and
  // 8.33, which gives 2, 4, 5, 7 and 9.
  const Case cases[] = {{6, {1, 2, 3, 4, 5}},
                        {10, {2, 4, 5, 7, 9}},
                        {15, {3, 5, 8, 10, 13}},
                        {20, {4, 7, 10, 14, 17}},
                        {30, {5, 10, 15, 20, 25}}};
  for (const auto& c : cases) {
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(game::BigEgg::CrackThreshold(c.open, k), c.at[k - 1]) << c.open;
    // The overlays in the scene follow the same thresholds, hit by hit.
    egg->qtdeClicksOpen = c.open;
    // Hides the cracks left by the case before, which ended with all five showing, so that this
    // one starts from a whole egg.
    egg->OcultaRachados();
    // Runs through the last hit as well. Cracks add up: once its threshold is reached, a crack
    // stays visible beside the later ones.
    for (int hits = 0; hits <= c.open; ++hits) {
      egg->qtdeClicks = hits;
      egg->ChangeEggImage();
      for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(g.findAny("Rachado" + std::to_string(k))->activeSelf(), hits >= c.at[k - 1])
            << "open " << c.open << " hit " << hits << " crack " << k;
    }
  }
}

TEST_F(StageTables, LevelAndCoinDigits) {
  struct Case {
    int value;
    int d[4];
  };
  // Digits are listed from the units up, and -1 marks a place with no digit. Values longer than
  // four digits keep their lowest four: 123456 gives 6, 5, 4, 3.
  const Case levels[] = {{1, {1, -1, -1, -1}},   {7, {7, -1, -1, -1}},      {45, {5, 4, -1, -1}},
                         {100, {0, 0, 1, -1}},   {1234, {4, 3, 2, 1}},      {9999, {9, 9, 9, 9}},
                         {123456, {6, 5, 4, 3}}, {2147483647, {7, 4, 6, 3}}};
  for (const auto& c : levels) {
    egg->numeroFase = c.value;
    egg->RefreshLevelCounter();
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(digit("LevelNumber" + std::to_string(k))->numeroEscolhido, c.d[k - 1]) << c.value << " " << k;
  }
  // Zero still shows one digit. 10000 keeps only its four lowest digits, all 0, and the sign of a
  // negative total is dropped.
  const Case coins[] = {{0, {0, -1, -1, -1}}, {9, {9, -1, -1, -1}}, {12, {2, 1, -1, -1}},
                        {999, {9, 9, 9, -1}}, {1000, {0, 0, 0, 1}}, {10000, {0, 0, 0, 0}},
                        {-5, {5, -1, -1, -1}}};
  for (const auto& c : coins) {
    // RefreshCoinsCounter takes the total from the stored value, so it must be written before the
    // call.
    g.prefs().setInt("TOTALCOINS", c.value);
    egg->RefreshCoinsCounter();
    EXPECT_EQ(egg->qtdeCoinsTotal, static_cast<float>(c.value));
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(digit("CoinNumber" + std::to_string(k))->numeroEscolhido, c.d[k - 1]) << c.value << " " << k;
  }
}

TEST_F(StageTables, StagePanelDigitLayout) {
  struct Case {
    int stage;
    int shown;
    std::vector<float> x;
    int next;
  };
  // StageNumber1 is the units digit and stands furthest right. Digits are 0.5 apart and centred on
  // 0, so the first of n digits is at (n - 1) * 0.25: 0.5 for 123 and 0.75 for 9998. Both the
  // number shown and the next stage stop at 9999.
  const Case cases[] = {{7, 7, {0}, 8},
                        {45, 45, {0.25f, -0.25f}, 46},
                        {123, 123, {0.5f, 0, -0.5f}, 124},
                        {9998, 9998, {0.75f, 0.25f, -0.25f, -0.75f}, 9999},
                        {9999, 9999, {0.75f, 0.25f, -0.25f, -0.75f}, 9999},
                        {20000, 9999, {0.75f, 0.25f, -0.25f, -0.75f}, 9999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    egg->OcultaStageNumbers();
    // Set anew for each case because ShowPanelStage itself raises numeroFase.
    egg->numeroFase = c.stage;
    egg->ShowPanelStage(true, false);
    EXPECT_TRUE(egg->PanelVisible());
    EXPECT_EQ(egg->numeroFase, c.next);
    for (size_t i = 0; i < 4; ++i) {
      auto* d = g.findAny("StageNumber" + std::to_string(i + 1));
      auto* sr = d->getComponent<engine::SpriteRenderer>();
      if (i < c.x.size()) {
        EXPECT_FLOAT_EQ(d->transform.position().x, c.x[i]) << i;
        EXPECT_EQ(sr->sortingLayer, "LabelsStage") << i;
        EXPECT_EQ(d->getComponent<game::StageNumbers>()->numeroEscolhido, game::DigitOf(c.shown, int(i) + 1));
      } else {
        // Places the number does not need stay on the "Default" layer instead of showing a leading
        // zero.
        EXPECT_EQ(sr->sortingLayer, "Default") << i;
      }
    }
    // The vote button appears from stage 10 on, so of these cases only stage 7 goes without it.
    EXPECT_EQ(g.findAny("ButtonVote")->activeSelf(), c.shown >= 10);
    EXPECT_EQ(g.findAny("CircleClickEgg")->transform.position().x, -500);
  }
}

TEST_F(StageTables, RemainingHitsLabel) {
  struct Case {
    int open, clicks;
    int units, tens;  // tens -1: hidden
  };
  // The label shows open - clicks: 15 - 3 = 12 gives units 2 and tens 1. With no hits left it
  // still shows a single 0.
  const Case cases[] = {{15, 3, 2, 1}, {10, 1, 9, -1}, {20, 10, 0, 1}, {6, 6, 0, -1}, {30, 0, 0, 3}};
  auto* units = g.findAny("NumberClicksEgg1");
  auto* tens = g.findAny("NumberClicksEgg2");
  for (const auto& c : cases) {
    egg->qtdeClicksOpen = c.open;
    egg->qtdeClicks = c.clicks;
    egg->RefreshLabelClicks(true);
    EXPECT_TRUE(units->activeSelf());
    EXPECT_EQ(units->getComponent<game::StageNumbers>()->numeroEscolhido, c.units);
    EXPECT_EQ(tens->activeSelf(), c.tens >= 0);
    if (c.tens >= 0) {
      EXPECT_FLOAT_EQ(units->transform.localPosition.x, 0.15f);
      EXPECT_FLOAT_EQ(tens->transform.localPosition.x, -0.15f);
      EXPECT_EQ(tens->getComponent<game::StageNumbers>()->numeroEscolhido, c.tens);
    } else {
      // A single digit moves back to the middle. The case before it left the units at 0.15, so a
      // position that was not reset would fail here.
      EXPECT_FLOAT_EQ(units->transform.localPosition.x, 0);
    }
  }
  // The last case left both digits visible, so this proves that both get hidden.
  egg->RefreshLabelClicks(false);
  EXPECT_FALSE(units->activeSelf());
  EXPECT_FALSE(tens->activeSelf());
}

TEST_F(StageTables, JumpLaunchSpeeds) {
  auto* jumper = g.findAny("BigEgg")->getComponent<game::EggMovements>();
  struct Case {
    int clicks, open;
    float speed;
  };
  // The egg jumps at 8 while at least two hits are missing, and at 15 when one or none is: 8 of 10
  // is still slow, 9 of 10 is fast.
  const Case cases[] = {{0, 10, 8}, {8, 10, 8}, {9, 10, 15}, {10, 10, 15}, {4, 6, 8}, {5, 6, 15}};
  for (const auto& c : cases)
    EXPECT_EQ(jumper->LaunchSpeed(c.clicks, c.open), c.speed) << c.clicks << "/" << c.open;
}

TEST_F(StageTables, HammerStrengthAndForms) {
  auto* tool = p.tool();
  struct Case {
    const char* weapon;
    int power;
    const char* sprite;
    float x, y, scale, rotation;
    bool grants;
  };
  // "axeGold" gets the strength and form of the hand. The third case has the same form and power
  // as "rubberHammer" but is the only one that raises hammerVisible.
  const Case cases[] = {
      {"hand", 1, "Sprites/ItemBreaker/hand", 2.07f, -1.32f, 0.2487697f, 66.5f, false},
      {"rubberHammer", 2, "Sprites/ItemBreaker/rubberHammer", 1.57f, 2.95f, 0.6506973f, -180, false},
      {"", 2, "Sprites/ItemBreaker/rubberHammer", 1.57f, 2.95f, 0.6506973f, -180, true},
      {"axeGold", 1, "Sprites/ItemBreaker/hand", 2.07f, -1.32f, 0.2487697f, 66.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weapon);
    // Both flags are put in the opposite state first, so the values seen after the call come from
    // SetWeapon and not from the case before.
    egg->hammerVisible = false;
    tool->backing = true;
    tool->SetWeapon(c.weapon);
    EXPECT_EQ(egg->power, c.power);
    EXPECT_EQ(egg->hammerVisible, c.grants);
    EXPECT_FALSE(tool->backing);
    EXPECT_EQ(tool->spRenderer->spritePath(), c.sprite);
    EXPECT_EQ(tool->transform().position(), engine::Vec3(c.x, c.y, 0));
    EXPECT_EQ(tool->transform().localScale, engine::Vec3(c.scale, c.scale, 0));
    EXPECT_FLOAT_EQ(tool->transform().localEulerAngles.z, c.rotation);
    EXPECT_EQ(tool->angle, c.rotation);
    EXPECT_EQ(tool->velocity, 14);
  }
}

TEST_F(StageTables, ProgressBarByStage) {
  auto* bar = g.findAny("greenBar")->getComponent<game::ProgressBar>();
  auto* icon = g.findAny("imageBar")->getComponent<game::Zoom>();
  auto* fill = g.findAny("greenBar")->getComponent<engine::SpriteRenderer>();
  struct Case {
    int stage, step;
  };
  // The bar fills over ten stages and then starts again: step = (stage - 1) % 10 + 1, so 10 gives
  // 10, 11 gives 1 and 25 gives 5.
  const Case cases[] = {{1, 1}, {7, 7}, {9, 9}, {10, 10}, {11, 1}, {20, 10}, {25, 5}, {99, 9}, {100, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    bar->SetSize(c.stage);
    EXPECT_EQ(game::ProgressBar::StepOf(c.stage), c.step);
    auto& t = bar->transform();
    // Each step adds 0.6 to the width scale and moves the bar 0.192 to the right: step 5 has scale
    // 3.0 and x = -0.997.
    EXPECT_FLOAT_EQ(t.localScale.x, 0.24f * c.step * 2.5f);
    EXPECT_FLOAT_EQ(t.localPosition.x, -1.765f + 0.0768f * (c.step - 1) * 2.5f);
    EXPECT_EQ(icon->active, c.step == 10);
    EXPECT_EQ(bar->changeColor, c.step == 10);
    // The tint is left out for step 10, where the pulse takes over the colour. Otherwise green and
    // blue fall by 0.1 per step, to 0.3 at step 7.
    if (c.step != 10) {
      EXPECT_NEAR(fill->color.g, 1 - 0.1 * c.step, 1e-6);
      EXPECT_NEAR(fill->color.b, 1 - 0.1 * c.step, 1e-6);
    }
  }
  // The full bar pulses its green down to 0 and back up to 1.
  bar->SetSize(10);
  float lowest = 1;
  for (int i = 0; i < 250; ++i) {
    // The update is called by hand, so the pulse advances without the rest of the scene running.
    bar->fixedUpdate();
    lowest = std::min(lowest, fill->color.g);
    EXPECT_EQ(fill->color.b, fill->color.g);
  }
  // An exact 0 is expected, so the pulse must stop at the limit and not pass below it.
  EXPECT_EQ(lowest, 0);
  EXPECT_GT(fill->color.g, 0.4f);
}

TEST_F(StageTables, DigitObjectsShowTheirPicture) {
  auto* d = digit("LevelNumber2");
  auto* sr = d->spRenderer;
  for (int v : {0, 3, 9}) {
    d->numeroEscolhido = v;
    d->ApplyDigit();
    EXPECT_EQ(sr->spritePath(), "Sprites/Digits/" + std::to_string(v));
  }
  d->numeroEscolhido = 12;  // not a digit: the picture stays
  d->ApplyDigit();
  EXPECT_EQ(sr->spritePath(), "Sprites/Digits/9");
  // -1 stands for no digit and takes the picture away, unlike 12, which left the 9 in place.
  d->numeroEscolhido = -1;
  d->ApplyDigit();
  EXPECT_EQ(sr->spritePath(), "");
}

TEST_F(StageTables, StarsAroundTheEgg) {
  egg->ShowStars(true);
  const float offsets[] = {-1.08f, 1.942f, -1.281f, -2.12f, 1.53f, 1.48f};
  float x = egg->transform().position().x;
  for (int i = 1; i <= 6; ++i) {
    auto* star = g.findAny("Star" + std::to_string(i));
    // All six are active, the red ones too: those are kept out of sight by their sorting layer and
    // not by being switched off.
    EXPECT_TRUE(star->activeSelf());
    EXPECT_FLOAT_EQ(star->transform.position().x, x + offsets[i - 1]);
    // Red sparkles show only for special creatures.
    EXPECT_EQ(star->getComponent<engine::SpriteRenderer>()->sortingLayer,
              star->tag == "Star" ? "Star" : "Default");
  }
  egg->ShowStar(false);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(g.findAny("Star" + std::to_string(i))->activeSelf());
  // Hiding the stars also clears their time, so no star timer is left running.
  EXPECT_EQ(egg->horaStar, 0);
}

}  // namespace
