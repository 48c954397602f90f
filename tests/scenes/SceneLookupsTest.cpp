// Every object name and tag the code looks up while a scene starts and runs exists in that scene,
// so a renamed object breaks this test rather than the game.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/TestGame.h"

namespace {

// Lookups that may miss on purpose, and why.
const std::map<std::string, std::set<std::string>> kOptional = {
    // The black panel hands the back button its colour only in scenes that have one.
    {"Splash", {"ButtonBack"}},
    {"Gameplay", {"ButtonBack"}},
    // The home button looks for the play scene's egg, which only the play scene has.
    {"Trovary", {"BigEgg"}},
    {"Videos", {}},
};

TEST(SceneLookups, EveryNameAndTagTheCodeLooksUpIsInTheScene) {
  for (auto& [scene, optional] : kOptional) {
    testing_support::TestGame g;
    g.step();
    g.world().clearMissedLookups();
    ASSERT_TRUE(g.load(scene)) << scene;
    g.advance(3.0);
    for (auto& name : g.world().missedLookups())
      EXPECT_TRUE(optional.count(name))
          << scene << " has no active object '" << name << "' that its code looks for";
  }
}

TEST(SceneLookups, AMissingLookupIsNoticed) {
  testing_support::TestGame g;
  g.step();
  g.world().clearMissedLookups();
  EXPECT_EQ(g.world().find("NoSuchObjectAnywhere"), nullptr);
  EXPECT_EQ(g.world().findWithTag("NoSuchTag"), nullptr);
  EXPECT_TRUE(g.world().missedLookups().count("NoSuchObjectAnywhere"));
  EXPECT_TRUE(g.world().missedLookups().count("tag:NoSuchTag"));
}

}  // namespace
