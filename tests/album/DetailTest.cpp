/*
 * Exercises the enlarged view of one album slot, from opening to closing. A first press opens and
 * grows the picture, a second plays its voice, and a third, once the voice has ended, shrinks it
 * back. Presses during growth or speech are ignored, so the tests wait on the Detail flags between
 * presses. Meanwhile the other slots, arrows, way-out buttons, counter, star and light change
 * state and must be restored on closing. The reveal count and the blinking light are also tested
 * on their own.
 */
#include <cstdio>

#include "album/AlbumFixture.h"
#include "platform/sdl/BackKey.h"

namespace album_test {
namespace {

// Adds helpers that bring an animal's slot on screen and read the state of its view. An animal
// meant to open must be passed to Reveal() before Show(), since Show() loads the album.
struct DetailView : AlbumFixture {
  // Opens the album on the page of `name` and returns its slot number.
  int Show(const std::string& name) {
    Open();
    // Back and Home stay grey until the fade ends, so waiting here lets tests see them white
    // before a picture opens.
    WaitForFade();
    const int place = PlaceOf(name);
    // Place 20 gives page 19 / 16 = 1 and slot 19 % 16 + 1 = 4.
    GoToPage((place - 1) / 16);
    return (place - 1) % 16 + 1;
  }
  // Also true for a slot that was never opened, so it means something only after a press has
  // started the growth.
  bool Grown(int slot) { return !DetailOf(slot).maximizing; }
  std::string Plate() { return Sprite("Nomes").spritePath(); }
  static std::string PlateOf(int place) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Sprites/Names/%06d", game::Trovary::kAlbumPlates + place);
    return buf;
  }
};

TEST_F(DetailView, OpensSpeaksOnceAndClosesWithEverythingPutBack) {
  Reveal("ant-0001-GD", 7);
  const int slot = Show("ant-0001-GD");
  auto& d = DetailOf(slot);
  auto& t = Obj(Slot(slot)).transform;
  // Copies taken before the first press, since the transform itself changes; the closing checks
  // compare against them.
  const engine::Vec3 home = t.position(), scale = t.localScale;
  // Slot 2 stands for the others, or slot 1 when the tested animal is itself in slot 1.
  const engine::Vec3 neighbour = Obj(Slot(slot == 1 ? 2 : 1)).transform.position();

  ASSERT_EQ(g.press(Slot(slot)), Slot(slot));
  EXPECT_TRUE(d.maximized);
  EXPECT_EQ(t.position(), engine::Vec3(0, 0.35f, 0));
  // The target is relative to the slot's own scale: at 0.15 it is 0.525.
  EXPECT_FLOAT_EQ(d.scaleMax, 3.5f * scale.x);
  // The other slots are not hidden but shifted by 200 on each axis, and closing must shift them
  // back.
  ExpectNear(Obj(Slot(slot == 1 ? 2 : 1)).transform.position(), neighbour + engine::Vec3(200, 200, 200));
  EXPECT_EQ(Plate(), PlateOf(PlaceOf("ant-0001-GD")));
  EXPECT_EQ(Sprite("Nomes").sortingLayer, "PanelBlack");
  // ContNumber1 is the units digit, so 7 reveals show as 7 followed by three blanks.
  EXPECT_EQ(Digits("ContNumber", 4), (std::vector<int>{7, -1, -1, -1}));
  for (auto b : {"ButtonLeft", "ButtonRight", "ButtonBack", "ButtonHome"}) EXPECT_EQ(ColorOf(b), kGrey) << b;
  EXPECT_TRUE(Obj("Led").getComponent<game::Led>()->piscar);
  EXPECT_FALSE(Obj("CountTotal").activeSelf());

  // Presses while it grows change nothing.
  g.step(5);
  g.press(Slot(slot));
  EXPECT_FALSE(d.alreadySpeaked);
  EXPECT_FALSE(d.minimize);
  ASSERT_TRUE(WaitUntil([&] { return Grown(slot); }));
  // Growth moves in steps and may end slightly past scaleMax, but by less than 0.011.
  EXPECT_GE(t.localScale.x, d.scaleMax);
  EXPECT_LT(t.localScale.x, d.scaleMax + 0.011f);

  ASSERT_EQ(g.press(Slot(slot)), Slot(slot));
  EXPECT_TRUE(d.speaking);
  EXPECT_TRUE(d.alreadySpeaked);
  // The count rises when the voice plays, not when the picture opens.
  EXPECT_EQ(g.prefs().getInt("QTDOPENITEMCOLLECTION"), 1);
  EXPECT_GT(d.animalClass->timeEffect, 0.5f) << "its voice was found and played";
  g.step(10);
  EXPECT_NE(t.localEulerAngles.z, 0.0f) << "swings while it speaks";
  g.press(Slot(slot));
  EXPECT_FALSE(d.minimize) << "presses during the voice are ignored";
  ASSERT_TRUE(WaitUntil([&] { return !d.speaking; }, 10.0));
  EXPECT_FALSE(d.shake);
  const float restingAngle = t.localEulerAngles.z;
  g.step(5);
  EXPECT_EQ(t.localEulerAngles.z, restingAngle) << "the swing stops where it is";
  EXPECT_EQ(g.prefs().getInt("QTDOPENITEMCOLLECTION"), 1);

  ASSERT_EQ(g.press(Slot(slot)), Slot(slot));
  EXPECT_TRUE(d.minimize);
  ASSERT_TRUE(WaitUntil([&] { return !d.maximized; }));
  // x and y return exactly, while z ends at 0 whatever it was before.
  EXPECT_EQ(t.position(), engine::Vec3(home.x, home.y, 0));
  EXPECT_EQ(t.localScale.x, scale.x);
  EXPECT_EQ(t.localScale.y, scale.y);
  ExpectNear(Obj(Slot(slot == 1 ? 2 : 1)).transform.position(), neighbour);
  EXPECT_EQ(Digits("ContNumber", 4), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(Sprite("Nomes").sortingLayer, "Default");
  EXPECT_TRUE(Obj("CountTotal").activeSelf());
  EXPECT_FALSE(Obj("Led").getComponent<game::Led>()->piscar);
  EXPECT_EQ(ColorOf("ButtonBack"), kWhite);
  EXPECT_EQ(ColorOf("ButtonHome"), kWhite);
  EXPECT_EQ(ColorOf("ButtonLeft"), kGrey) << "grey before the opening, grey after";
  EXPECT_EQ(ColorOf("ButtonRight"), kWhite);
  // The light changes its layer in its own update, so it needs one more frame after piscar is
  // cleared.
  g.step();
  EXPECT_EQ(Sprite("Led").sortingLayer, "Default");

  // The next opening may speak again.
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return Grown(slot); }));
  g.press(Slot(slot));
  EXPECT_EQ(g.prefs().getInt("QTDOPENITEMCOLLECTION"), 2);
}

TEST_F(DetailView, SilhouettesAndEmptySlotsDoNotOpen) {
  Reveal("lion-0001-L");
  // The second lion is asked for while only the first is revealed, so a match by species alone
  // would wrongly open it.
  int slot = Show("lion-0002-L");
  g.press(Slot(slot));
  g.step(5);
  EXPECT_FALSE(DetailOf(slot).maximized);
  EXPECT_EQ(Obj(Slot(slot)).transform.localScale.x, 0.15f);

  // Slot 6 of the last page is past the catalogue; on the page before it held a found animal.
  ASSERT_EQ(TheAlbum().maxPagina, 7);
  // Place 6 * 16 + 6 = 102 is at index 101. Slot 6 of page 7 would be place 118, past the 117
  // animals.
  Reveal(Catalogue()[6 * 16 + 6 - 1]);
  Open();
  WaitForFade();
  GoToPage(6);
  ASSERT_EQ(ColorOf(Slot(6)), kWhite);
  GoToPage(7);
  g.press(Slot(6));
  g.step(5);
  EXPECT_FALSE(DetailOf(6).maximized);
  // Opening a picture turns all four buttons grey, so a white arrow confirms that nothing opened.
  EXPECT_EQ(ColorOf("ButtonLeft"), kWhite);
}

TEST_F(DetailView, AGreyArrowStaysGreyAfterClosing) {
  Reveal("zebra-0002-L");
  const int slot = Show("zebra-0002-L");
  ASSERT_EQ(Page(), 7);
  ASSERT_EQ(ColorOf("ButtonRight"), kGrey);
  auto& d = DetailOf(slot);
  g.press(Slot(slot));
  // These flags keep each arrow's state from before the opening, and closing restores from them
  // instead of turning both white.
  EXPECT_FALSE(d.btRightEnabled);
  EXPECT_TRUE(d.btLeftEnabled);
  ASSERT_TRUE(WaitUntil([&] { return Grown(slot); }));
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return !d.speaking; }, 10.0));
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return !d.maximized; }));
  EXPECT_EQ(ColorOf("ButtonRight"), kGrey);
  EXPECT_EQ(ColorOf("ButtonLeft"), kWhite);
  g.press("ButtonRight");
  EXPECT_EQ(Page(), 7);
}

TEST_F(DetailView, TheGoldenStarHidesWhileOpen) {
  Reveal("mammoth-0001-IL");
  const int slot = Show("mammoth-0001-IL");
  auto& star = Obj("Star" + std::to_string(slot));
  ASSERT_TRUE(star.activeSelf());
  g.press(Slot(slot));
  // Hidden as soon as the picture opens; it must come back only with the closed view, and only
  // because this animal is golden.
  EXPECT_FALSE(star.activeSelf());
  ASSERT_TRUE(WaitUntil([&] { return Grown(slot); }));
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return !DetailOf(slot).speaking; }, 10.0));
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return !DetailOf(slot).maximized; }));
  EXPECT_TRUE(star.activeSelf());
}

TEST_F(DetailView, ArrowsAndWayOutIgnorePressesWhileOpen) {
  Reveal("bee-0001-GA");
  const int slot = Show("bee-0001-GA");
  // Shows first that the arrow works on this page, so the later lack of a turn is due to the open
  // picture.
  g.press("ButtonRight");
  ASSERT_EQ(Page(), 1);
  GoToPage(0);
  g.press(Slot(slot));
  g.press("ButtonRight");
  g.press("ButtonBack");
  g.press("ButtonHome");
  // A scene change takes effect some time after the press, so a full second passes before the
  // scene is checked.
  g.advance(1.0);
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(g.world().sceneName(), "Trovary");
  EXPECT_TRUE(DetailOf(slot).maximized);
}

// Esc leaves an open picture alone until its voice has played, then closes it as a press on it
// would; with the view closed it goes back to the album's back button.
TEST_F(DetailView, TheBackKeyClosesTheViewOnceItsVoiceHasPlayed) {
  Reveal("bee-0001-GA");
  const int slot = Show("bee-0001-GA");
  auto& d = DetailOf(slot);
  // With no picture open there is nothing to close, so the key is declined here.
  EXPECT_FALSE(platform::offerBack(g.world()));
  g.press(Slot(slot));
  ASSERT_TRUE(WaitUntil([&] { return Grown(slot); }));
  EXPECT_FALSE(platform::offerBack(g.world())) << "not before the voice";
  EXPECT_FALSE(d.minimize);
  g.press(Slot(slot));
  ASSERT_TRUE(d.speaking);
  EXPECT_FALSE(platform::offerBack(g.world())) << "not while it speaks";
  ASSERT_TRUE(WaitUntil([&] { return !d.speaking; }, 10.0));
  // True means the view took the key; minimize shows that it started the same closing as a press.
  EXPECT_TRUE(platform::offerBack(g.world()));
  EXPECT_TRUE(d.minimize);
  ASSERT_TRUE(WaitUntil([&] { return !d.maximized; }));
  EXPECT_EQ(ColorOf("ButtonBack"), kWhite);
  EXPECT_FALSE(platform::offerBack(g.world()));
  // Once the view declines the key, it falls to the album's own buttons, and ButtonBack is chosen
  // over ButtonHome.
  EXPECT_EQ(platform::backAction(g.world(), {"ButtonBack", "ButtonHome"}, "Splash").object, "ButtonBack");
}

TEST_F(DetailView, OpeningDuringTheFadeKeepsTheWayOutShut) {
  Reveal("ant-0001-GD");
  Open();
  // The place serves directly as the slot number only because this animal is on page 0, among the
  // first 16.
  const int slot = PlaceOf("ant-0001-GD");
  g.press(Slot(slot));
  ASSERT_TRUE(DetailOf(slot).maximized);
  // The end of the fade normally turns Back and Home white; an open picture must prevent that.
  ASSERT_TRUE(WaitUntil([&] { return !TheAlbum().showPanelBlack; }, 1.5));
  EXPECT_EQ(ColorOf("ButtonBack"), kGrey);
  EXPECT_EQ(ColorOf("ButtonHome"), kGrey);
}

// A stored reveal count and the four digits it should show, units first, with -1 for a blank
// place.
struct CountCase {
  int times;  // -1: never stored
  std::vector<int> digits;
};

TEST_F(DetailView, RevealCountShowsUpToFourDigits) {
  // A count never stored shows 0. Above 9999 only the last four digits remain: 10000 shows four
  // zeros, and 98765 shows 8765, listed from the units as 5, 6, 7, 8.
  const CountCase cases[] = {{-1, {0, -1, -1, -1}}, {7, {7, -1, -1, -1}}, {10, {0, 1, -1, -1}},
                             {99, {9, 9, -1, -1}},  {100, {0, 0, 1, -1}}, {1234, {4, 3, 2, 1}},
                             {10000, {0, 0, 0, 0}}, {98765, {5, 6, 7, 8}}};
  Reveal("cat-0001-L");
  const int slot = Show("cat-0001-L");
  auto& d = DetailOf(slot);
  for (const auto& c : cases) {
    if (c.times < 0)
      g.prefs().remove("QTDcat-0001-L");
    else
      g.prefs().setInt("QTDcat-0001-L", c.times);
    // Called directly with the picture closed, so each count is tested without opening and closing
    // the view.
    d.AtualizaContadorCount();
    EXPECT_EQ(Digits("ContNumber", 4), c.digits) << c.times;
  }
  d.LimpaNumeros();
  EXPECT_EQ(Digits("ContNumber", 4), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(DetailView, LightBlinksInPhasesOfTempoLed) {
  Open();
  auto& led = *Obj("Led").getComponent<game::Led>();
  auto& sr = Sprite("Led");
  led.piscar = true;
  g.step();
  EXPECT_EQ(sr.sortingLayer, "ItemsTrovary");
  // horaAceso is when the lit phase began and horaApagado when the dark one did. Each phase should
  // last 0.4 s, with 0.04 s allowed for whole frames.
  const double on = led.horaAceso;
  ASSERT_TRUE(WaitUntil([&] { return sr.sortingLayer == "Default"; }, 1.0));
  EXPECT_NEAR(g.world().time() - on, 0.4, 0.04);
  const double off = led.horaApagado;
  ASSERT_TRUE(WaitUntil([&] { return sr.sortingLayer == "ItemsTrovary"; }, 1.0));
  EXPECT_NEAR(g.world().time() - off, 0.4, 0.04);
  // Switched off while lit, the light must go dark on the next frame instead of finishing its
  // phase.
  led.piscar = false;
  g.step();
  EXPECT_EQ(sr.sortingLayer, "Default");
}

}  // namespace
}  // namespace album_test
