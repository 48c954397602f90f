// Ten stages from a fresh install, played only through the headless driver's commands, the way
// an automation script plays them: the stored records must match what was revealed and paid.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/TestGame.h"

namespace {

using nlohmann::json;
using testing_support::TestGame;

class Driver {
 public:
  explicit Driver(TestGame& g) : g_(g) {}

  json run(const json& c) {
    json r = g_.cmd(c);
    EXPECT_TRUE(r.value("ok", false)) << c.dump() << " -> " << r.dump();
    return r;
  }
  void step(int frames = 1) { run({{"cmd", "step"}, {"frames", frames}}); }
  json object(const std::string& name) { return g_.cmd({{"cmd", "object"}, {"name", name}, {"any", true}}); }
  json egg() { return object("BigEgg"); }
  static const json& controller(const json& egg) { return egg["components"]["BigEgg"]; }
  std::string press(const std::string& name) {
    json r = run({{"cmd", "press"}, {"object", name}});
    return r["target"].is_string() ? r["target"].get<std::string>() : "";
  }
  json prefs() { return run({{"cmd", "prefs"}})["prefs"]; }
  int prefInt(const std::string& key) {
    json p = prefs();
    return p.contains(key) ? p[key]["value"].get<int>() : 0;
  }
  bool panelShown() { return object("Panel")["position"][0].get<double>() == 0; }

 private:
  TestGame& g_;
};

TEST(TenStages, PlayedThroughTheDriverTheRecordsMatchWhatWasRevealed) {
  TestGame g;
  Driver d(g);
  d.step();
  ASSERT_EQ(d.run({{"cmd", "load"}, {"scene", "Gameplay"}})["scene"], "Gameplay");

  std::map<std::string, int> revealed;  // animal name -> times
  int reveals = 0, coinsPaid = 0, gemsPaid = 0, presses = 0;
  const int coinsBefore = d.prefInt("TOTALCOINS");
  bool wasBlack = true;
  long frames = 0;
  int stagesCleared = 0;
  while (stagesCleared < 10) {
    ASSERT_LT(++frames, 200000) << "the game stopped moving at stage " << d.prefInt("STAGE");
    json egg = d.egg();
    ASSERT_TRUE(egg.value("ok", false));
    const json& s = Driver::controller(egg);
    if (d.panelShown()) {
      ++stagesCleared;
      EXPECT_EQ(d.prefInt("STAGE"), stagesCleared + 1);
      if (stagesCleared == 10) break;
      // Play counts only once the panel's time has passed; a player presses again. The next
      // stage's scene parks its panel off screen.
      while (d.panelShown()) {
        ASSERT_EQ(d.press("ButtonPlay"), "ButtonPlay");
        d.step(20);
        ASSERT_LT(++frames, 200000);
      }
      d.step();
      wasBlack = true;
      continue;
    }
    if (s["showPanelBlack"].get<bool>()) {
      d.step(5);
      continue;
    }
    const bool black = s["isBlack"].get<bool>();
    if (wasBlack && !black) {
      // The tap before revealed this creature: record what the store must hold.
      std::string name = d.object("Animal")["components"]["Animal"]["animalChoosed"];
      ++revealed[name];
      ++reveals;
      coinsPaid += s["qtdeCoinsEgg"].get<int>();
      gemsPaid += s["qtdGemsEgg"].get<int>();
    }
    wasBlack = black;
    if (egg["layer"] == "Egg") {
      json tool = d.object("ItemBreaker");
      bool ready = !s["moveEgg"].get<bool>() && !s["jumping"].get<bool>() && !s["jump"].get<bool>() &&
                   s["horaOpenEgg"].get<double>() == 0 && tool["active"].get<bool>() &&
                   !tool["components"]["ItemBreaker"]["move"].get<bool>();
      // On ordinary stages a player waits the half second for the hammer.
      bool armed = s["faseGolden"].get<bool>() || s["hammerVisible"].get<bool>();
      if (ready && armed) {
        ASSERT_EQ(d.press("BigEgg"), "BigEgg");
        ++presses;
      } else {
        d.step(2);
      }
      continue;
    }
    // The egg is open: tap now and then until the reveal moves on.
    d.press("BigEgg");
    d.step(9);
  }

  // Ten stages, the tenth of them golden: ninety eggs of the row and one golden egg.
  EXPECT_EQ(reveals, 91);
  json prefs = d.prefs();
  EXPECT_EQ(prefs["STAGE"]["value"], 11);
  EXPECT_EQ(prefs["TOTALZBT"]["value"], reveals);
  EXPECT_EQ(prefs["TOTALEGGSOPENED"]["value"], reveals);
  EXPECT_EQ(prefs["TOTALCOINS"]["value"], coinsBefore + coinsPaid);
  EXPECT_EQ(gemsPaid, 1);
  EXPECT_EQ(prefs["TOTALGEMS"]["value"], 1);
  for (auto& [name, times] : revealed) {
    ASSERT_TRUE(prefs.contains(name)) << name;
    EXPECT_EQ(prefs[name]["value"], "true") << name;
    EXPECT_EQ(prefs["QTD" + name]["value"], times) << name;
  }
  int creatureKeys = 0;
  for (auto& [key, value] : prefs.items())
    if (key.rfind("QTD", 0) == 0 && key.find('-') != std::string::npos) ++creatureKeys;
  EXPECT_EQ(creatureKeys, static_cast<int>(revealed.size())) << "no creature key for anything not revealed";
  float byKind = 0;
  for (const char* k : {"COMUNS", "MEDIOS", "RAROS", "ESPECIAIS"})
    if (prefs.contains(k)) byKind += prefs[k]["value"].get<float>();
  EXPECT_EQ(byKind, reveals);
  EXPECT_EQ(prefs["ESPECIAIS"]["value"], 1.0);
  EXPECT_FALSE(prefs.contains("GameplaySaves"));
  EXPECT_GT(presses, 91 * 3);
}

}  // namespace
