// A whole preferences store of fuzzed keys and values, then a short visit of every scene that
// reads it: the menu, a few strikes in a stage, the album and one rewarded video.
// The game must never crash. Each input gets a game of its own, so that a crash replays from
// its input alone; the visit is kept short so that the fuzzer gets to explore.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestGame.h"

namespace {

// New keys go at the end: the seed corpus names keys by their place here.
const char* const kKeys[] = {
    "STAGE", "VIDEOEGG", "GameplaySaves", "BackgroundSave", "VelocityDouble", "HammerVisible", "TOTALCOINS",
    "TOTALGEMS", "NumeroFaseReal", "QTDCOINSGAMEPLAY", "QTDGEMSGAMEPLAY", "HoraPanel", "LASTVIDEOEGG",
    "VIDEOSWATCHED", "TimeMusic", "GDPR", "VERSION_UPG", "TOTALZBT", "TOTALTIMEGAMEPLAY", "FIREBASEUSERID",
    "DATE_FIRST", "DATE_LAST", "Egg01Visible", "Egg01Type", "Egg01Diff", "Egg01Animal", "Egg05Visible",
    "Egg05Animal", "Egg09Visible", "Egg09Type", "Egg09Diff", "Egg09Animal", "Egg10Animal", "lion-0001-L",
    "QTDlion-0001-L", "LASTSTAGEDELETED",
    // The counters the game adds to.
    "PLAYEDTIMES", "QTDOPENCOLLECTION", "QTDOPENITEMCOLLECTION", "QTDVOTE", "PRIVACYPOLICY",
    "CLICKSNEWVERSION", "NumberClosedLinkGames", "VIDEOSWATCHEDTOTAL", "VIDEOSWATCHEDTROPHIES",
    "VIDEOSDOUBLEWATCHED", "TOTALEGGSOPENED", "EGGS_AIR", "EGGS_GRASS", "EGGS_ICE", "EGGS_LAND", "EGGS_SEA",
    "EGGS_WATER", "EGGS_DESERT", "VIDEOSWATCHEDHAMMER", "VIDEOS2XWATCHED", "QTDINTERSTITIALTOTAL",
    "QTDfish-0001-SW", "QTDshark-0003-S"};
const char* const kTexts[] = {
    "true",         "false",       "",           "Air",    "Sea",         "Desert",
    "common",       "rare",        "mrare",      "golden", "lion-0001-L", "fish-0001-SW",
    "shark-0003-S", "000007-AGLD", "000033-AGL", "-",      "999999-ZZ",   "nope",
    "../x",         "0",           "1"};

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() { return n ? (--n, *p++) : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto opts = testing_support::testOptions();
  testing_support::TestGame g(opts, false);
  auto& prefs = g.prefs();
  Reader r{data, size};
  while (r.n >= 2) {
    uint8_t k = r.byte();
    std::string key = k < sizeof(kKeys) / sizeof(kKeys[0]) ? kKeys[k] : "K" + std::to_string(k);
    switch (r.byte() % 4) {
      case 0:
        prefs.setInt(key, static_cast<int32_t>(r.u32()));
        break;
      case 1: {
        uint32_t bits = r.u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        prefs.setFloat(key, f);
        break;
      }
      case 2:
        prefs.setString(key, kTexts[r.byte() % (sizeof(kTexts) / sizeof(kTexts[0]))]);
        break;
      default: {
        std::string s;
        for (uint8_t len = r.byte() % 24; len > 0 && r.n; --len) s.push_back(static_cast<char>(r.byte()));
        prefs.setString(key, s);
      }
    }
  }
  prefs.commit();
  g.app().boot();
  g.step(2);
  g.press("ButtonGDPRYes");
  g.step(2);
  // Once the stage has faded in and the hammer has come, a few strikes.
  g.load("Gameplay");
  g.advance(1.0);
  for (int i = 0; i < 6; ++i) {
    g.press("BigEgg");
    g.step(8);
  }
  g.load("Trovary");
  g.step(3);
  g.press("ZibbetGrupo1");
  g.step(3);
  g.load("Videos");
  g.step(3);
  g.cmd({{"cmd", "ads"}, {"event", "loaded"}});
  g.step(2);
  g.press("ButtonPlay");
  g.cmd({{"cmd", "ads"}, {"event", "reward"}});
  g.cmd({{"cmd", "ads"}, {"event", "closed"}});
  g.step(3);
  return 0;
}
