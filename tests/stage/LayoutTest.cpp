// Screen fitting, the background's drift between its edge triggers, and the leaf collectors.
#include "game/stage/Background.h"
#include "stage/StageFixture.h"

namespace {

using stage_test::StagePlayer;
using testing_support::TestGame;

// The egg pointer is looked up after the load because it belongs to the loaded scene. A test that
// loads again has to find its objects afresh, as the background test does.
class Layout : public testing::Test {
 protected:
  void SetUp() override {
    g.step();
    ASSERT_TRUE(g.load("Gameplay"));
    g.step();
    egg = p.egg();
  }
  float y(const char* name) { return g.findAny(name)->transform.position().y; }
  // Only y changes; x and z keep their values. The object must exist, since the pointer is used
  // unchecked.
  void setY(const char* name, float v) {
    auto* o = g.findAny(name);
    engine::Vec3 pos = o->transform.position();
    o->transform.setPosition(pos.x, v, pos.z);
  }
  TestGame g;
  // Keeps a reference to g, so g is declared first and outlives it.
  StagePlayer p{g};
  game::BigEgg* egg = nullptr;
};

TEST_F(Layout, EveryPositionTheCodeUsesIsOnScreen) {
  // The camera shows x -4.08 .. 4.08 and y -8.5 .. 6.
  for (const char* name :
       {"BigEgg", "Animal", "CircleClickEgg", "ItemBreaker", "NumberClicksEgg", "ProgressBar", "ButtonHome",
        "GameLevels", "GameCoins", "MenuZbkSmall", "Egg01", "Egg05", "Egg10"}) {
    // The limits lie 0.18 inside the camera's sides and 0.4 above its bottom edge, with no margin
    // at the top. Only the object's position is tested, not the extent of its picture.
    engine::Vec3 pos = g.findAny(name)->transform.position();
    EXPECT_GE(pos.x, -3.9) << name;
    EXPECT_LE(pos.x, 3.9) << name;
    EXPECT_GE(pos.y, -8.1) << name;
    EXPECT_LE(pos.y, 6) << name;
  }
  // One egg stands for each row; the fitted rows are 2.109 apart.
  EXPECT_FLOAT_EQ(y("Egg04"), 1.281f);
  EXPECT_FLOAT_EQ(y("Egg07"), -0.828f);
  EXPECT_FLOAT_EQ(y("Egg09"), -2.937f);
  EXPECT_FLOAT_EQ(y("BigEgg"), 0.34f);
  EXPECT_FLOAT_EQ(egg->factorY, 0.64f);
  EXPECT_FLOAT_EQ(y("ProgressBar"), -7.938f);
  EXPECT_FLOAT_EQ(y("NumberClicksEgg"), 3.2f);
}

TEST_F(Layout, FittingMovesTheRowsTheEggAndTheLabels) {
  // Puts the rows back 2.33 apart. Fitting must bring them to 2.109, so lower rows rise further:
  // Egg04 by 0.221, Egg06 by 0.442 and Egg08 by 0.663.
  setY("Egg04", 1.06f);
  setY("Egg05", 1.06f);
  setY("Egg06", -1.27f);
  setY("Egg08", -3.6f);
  setY("BigEgg", 0);
  setY("ProgressBar", -7);
  // A small copy standing at the first row's old height has to follow that row to 1.281.
  auto* copy = g.world().clone(*g.findAny("Animal"), g.findAny("Animals"));
  copy->name = "ZibbetSmall1";
  copy->tag = "ZibbetSmallParte";
  copy->transform.setPosition(2, 1.06f, 0);
  egg->DimensionaTela();
  EXPECT_FLOAT_EQ(y("Egg04"), 1.281f);
  EXPECT_FLOAT_EQ(y("Egg05"), 1.281f);
  EXPECT_FLOAT_EQ(y("Egg06"), -0.828f);
  EXPECT_FLOAT_EQ(y("Egg08"), -2.937f);
  EXPECT_FLOAT_EQ(y("BigEgg"), 0.34f);
  EXPECT_FLOAT_EQ(y("Animal"), 0.34f);
  EXPECT_FLOAT_EQ(egg->posYZibbet, 0.34f);
  EXPECT_FLOAT_EQ(y("Nomes"), -1.83f);
  EXPECT_FLOAT_EQ(copy->transform.position().y, 1.281f);
  EXPECT_FLOAT_EQ(y("ProgressBar"), -7.938f);
  EXPECT_FLOAT_EQ(egg->factorY, 0.64f);
  // Laid out already: an egg standing at 0 is lifted, unless the stage panel shows.
  setY("BigEgg", 0);
  egg->DimensionaTela();
  EXPECT_FLOAT_EQ(y("BigEgg"), 0.34f);
  // With the panel showing, the same call leaves the egg at 0 and sets factorY to 0.5 instead of
  // 0.64.
  egg->ShowPanelStage(true, false);
  egg->DimensionaTela();
  EXPECT_FLOAT_EQ(y("BigEgg"), 0);
  EXPECT_FLOAT_EQ(egg->factorY, 0.5f);
}

TEST_F(Layout, TheBackgroundDriftsBetweenItsCollectors) {
  auto* gm = game::GameManager::instance();
  auto* bg = g.world().findWithTag("Background");
  ASSERT_EQ(gm->sentidoBackground, -1);
  float x0 = bg->transform.position().x;
  g.step(60);
  EXPECT_LT(bg->transform.position().x, x0) << "it drifts left first";
  ASSERT_TRUE(p.stepUntil([&] { return gm->sentidoBackground == 1; }, 4000)) << "the left collector turns it";
  float turned = bg->transform.position().x;
  g.step(60);
  EXPECT_GT(bg->transform.position().x, turned);
  ASSERT_TRUE(p.stepUntil([&] { return gm->sentidoBackground == -1; }, 8000)) << "and the right one back";
  // The direction outlives the scene.
  ASSERT_TRUE(p.stepUntil([&] { return gm->sentidoBackground == 1; }, 8000));
  ASSERT_TRUE(g.load("Gameplay"));
  g.step(2);
  EXPECT_EQ(gm->sentidoBackground, 1);
  float start = g.world().findWithTag("Background")->transform.position().x;
  g.step(30);
  EXPECT_GT(g.world().findWithTag("Background")->transform.position().x, start);
}

TEST_F(Layout, LeafCollectorsRemoveLeavesOnOrdinaryStages) {
  auto* leaf = g.world().clone(*g.findAny("Folha"), g.findAny("Folhas"));
  leaf->name = "Folha copy";
  leaf->transform.setPosition(-5.0f, 0, 0);  // inside "Object Collector Left"
  // The control object differs from the leaf in name and tag, so it must survive the same frames.
  auto* other = g.world().clone(*g.findAny("Folha"), g.findAny("Folhas"));
  other->name = "Not a leaf";
  other->tag = "Untagged";
  other->transform.setPosition(5.0f, 0, 0);
  g.step(3);
  EXPECT_FALSE(g.world().alive(leaf));
  EXPECT_TRUE(g.world().alive(other));
  egg->EnableObjectCollectors(false);
  EXPECT_FALSE(g.find("Object Collector Top"));
  EXPECT_FALSE(g.find("Object Collector Right"));
}

}  // namespace
