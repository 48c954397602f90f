// Keyboard and pad play: the focus moves between the buttons a press would reach, Space or
// Enter presses the focused one or taps the egg, and a pad's buttons mean the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/sdl/Gamepads.h"
#include "platform/sdl/KeyFocus.h"
#include "sdl/WindowTestSupport.h"
#include "support/TestGame.h"

namespace {

using platform::FocusMove;
using platform::KeyFocus;
using testing_support::TestGame;
using windowtest::EnterMenu;

// Asks for the targets afresh on each call, so a result is a snapshot: the menu test takes one
// before the settings open and another after. Being a set, it drops order and repeated names.
std::set<std::string> Names(TestGame& g) {
  std::set<std::string> out;
  for (const auto& t : KeyFocus::targets(g.world())) out.insert(t.name);
  return out;
}

TEST(KeyFocus, OnTheMenuTheArrowsWalkTheButtonsAndEnterPressesTheFocusedOne) {
  TestGame g;
  EnterMenu(g);
  const auto names = Names(g);
  for (const char* b : {"ButtonPlay", "ButtonTrovary", "ButtonTrophy", "ButtonPolicy", "ButtonSettings"})
    EXPECT_TRUE(names.count(b)) << b;
  EXPECT_FALSE(names.count("CanvasGDPR")) << "a hidden backdrop is no button";

  KeyFocus focus;
  EXPECT_FALSE(focus.focused(g.world()));
  // With no focus yet there is nothing to move from, so this move only picks a starting button;
  // the next one is the first real step.
  focus.move(g.world(), FocusMove::Down);
  ASSERT_TRUE(focus.focused(g.world()));
  EXPECT_EQ(focus.focused(g.world())->name, "ButtonPlay") << "the first move picks the middle";
  focus.move(g.world(), FocusMove::Down);
  // Either of the two buttons is accepted here, so the test doesn't fix which one Down prefers.
  const std::string below = focus.focused(g.world())->name;
  EXPECT_TRUE(below == "ButtonTrovary" || below == "ButtonTrophy") << below;
  focus.move(g.world(), FocusMove::Up);
  EXPECT_EQ(focus.focused(g.world())->name, "ButtonPlay");
  focus.move(g.world(), FocusMove::Up);
  EXPECT_EQ(focus.focused(g.world())->name, "ButtonSettings");
  focus.move(g.world(), FocusMove::Right);
  EXPECT_EQ(focus.focused(g.world())->name, "ButtonSettings") << "nothing further right: it stays";

  // Confirm only yields a point; the press happens when that point goes to pointerDown and the
  // world steps, so lastPressTarget is read after both. The focused button wins over the name
  // passed in.
  auto at = focus.confirm(g.world(), {"BigEgg"});
  ASSERT_TRUE(at);
  g.world().pointerDown(*at);
  g.step();
  EXPECT_EQ(g.world().lastPressTarget(), "ButtonSettings");
  // With the settings open only their buttons can be reached, and the focus left behind is gone.
  const auto open = Names(g);
  EXPECT_TRUE(open.count("SettingsClose"));
  EXPECT_FALSE(open.count("ButtonPlay"));
  // Nobody told the KeyFocus that the panel opened: focused() takes the world and finds by itself
  // that the old button no longer counts.
  EXPECT_FALSE(focus.focused(g.world())) << "the settings button is under the panel now";
}

TEST(KeyFocus, InAStageEnterTapsTheEggWhenNothingHasTheFocus) {
  TestGame g;
  EnterMenu(g);
  ASSERT_TRUE(g.load("Gameplay"));
  g.advance(1.5);
  // A new KeyFocus that was never moved holds no focus, so confirm has to fall back on the name it
  // is given.
  KeyFocus focus;
  auto at = focus.confirm(g.world(), {"BigEgg"});
  ASSERT_TRUE(at);
  g.world().pointerDown(*at);
  g.step();
  EXPECT_EQ(g.world().lastPressTarget(), "BigEgg");
}

TEST(Gamepads, TheButtonsMeanWhatTheKeysMean) {
  using platform::Control;
  struct Case {
    Uint8 button;
    Control control;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, Control::Confirm},        {SDL_CONTROLLER_BUTTON_B, Control::Back},
      {SDL_CONTROLLER_BUTTON_START, Control::Pause},      {SDL_CONTROLLER_BUTTON_DPAD_UP, Control::Up},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Control::Down},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Control::Left},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Control::Right}, {SDL_CONTROLLER_BUTTON_X, Control::None}};
  // The cast makes a failure print the button as a number; a Uint8 would be streamed as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(platform::padControl(c.button), c.control) << int(c.button);
}

}  // namespace

// A pad plugged in while the game runs is opened, its A press arrives as confirm, and unplugged
// it is let go; SDL's virtual pad stands in for a real one.
TEST(Gamepads, APadPluggedInAndOutIsOpenedAndLetGo) {
  ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    // The inner block ends the life of pads before SDL_Quit, while SDL is still running.
    platform::Gamepads pads;
    std::vector<std::string> said;
    auto log = [&](const std::string& s) { said.push_back(s); };
    auto pump = [&] {
      std::vector<platform::Control> controls;
      SDL_Event e;
      SDL_GameControllerUpdate();
      while (SDL_PollEvent(&e)) {
        // In SDL the added event carries a device index, while the removed event below carries an
        // instance id; the two are not interchangeable.
        if (e.type == SDL_CONTROLLERDEVICEADDED) pads.added(e.cdevice.which, log);
        if (e.type == SDL_CONTROLLERDEVICEREMOVED) pads.removed(e.cdevice.which, log);
        if (e.type == SDL_CONTROLLERBUTTONDOWN) controls.push_back(platform::padControl(e.cbutton.button));
      }
      return controls;
    };
    // SDL also announces pads that were already connected at start, so these are taken in first
    // and the counts below are compared with before, not with zero.
    pump();
    const size_t before = pads.count();
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    EXPECT_EQ(pads.count(), before + 1);
    // SDL finds a joystick by instance id only while it is open, so a non-null result also shows
    // that added() opened the pad.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    // This only sets the virtual pad's state; the button event comes from the update in the next
    // pump.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    auto controls = pump();
    EXPECT_NE(std::find(controls.begin(), controls.end(), platform::Control::Confirm), controls.end());
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(pads.count(), before);
    EXPECT_FALSE(said.empty());
  }
  SDL_Quit();
}
