// A whole preferences store of fuzzed keys and values, then the menu and a stage played on it:
// the game must start a playable stage and never crash.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestGame.h"

namespace {

const char* const kKeys[] = {
    "STAGE", "VIDEOEGG", "GameplaySaves", "BackgroundSave", "VelocityDouble", "HammerVisible", "TOTALCOINS",
    "TOTALGEMS", "NumeroFaseReal", "QTDCOINSGAMEPLAY", "QTDGEMSGAMEPLAY", "HoraPanel", "LASTVIDEOEGG",
    "VIDEOSWATCHED", "TimeMusic", "GDPR", "VERSION_UPG", "TOTALZBT", "TOTALTIMEGAMEPLAY", "FIREBASEUSERID",
    "DATE_FIRST", "DATE_LAST", "Egg01Visible", "Egg01Type", "Egg01Diff", "Egg01Animal", "Egg05Visible",
    "Egg05Animal", "Egg09Visible", "Egg09Type", "Egg09Diff", "Egg09Animal", "Egg10Animal", "lion-0001-L",
    "QTDlion-0001-L", "LASTSTAGEDELETED"};
const char* const kTexts[] = {"true", "false", "", "Air", "Sea", "Desert", "common", "rare", "mrare", "golden",
                              "lion-0001-L", "fish-0001-SW", "shark-0003-S", "000007-AGLD", "000033-AGL",
                              "-", "999999-ZZ", "nope", "../x", "0", "1"};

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
      case 0: prefs.setInt(key, static_cast<int32_t>(r.u32())); break;
      case 1: {
        uint32_t bits = r.u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        prefs.setFloat(key, f);
        break;
      }
      case 2: prefs.setString(key, kTexts[r.byte() % (sizeof(kTexts) / sizeof(kTexts[0]))]); break;
      default: {
        std::string s;
        for (uint8_t len = r.byte() % 24; len > 0 && r.n; --len) s.push_back(static_cast<char>(r.byte()));
        prefs.setString(key, s);
      }
    }
  }
  prefs.commit();
  g.app().boot();
  g.step();
  g.load("Gameplay");
  for (int i = 0; i < 40; ++i) {
    g.advance(0.25);
    g.press("BigEgg");
  }
  g.load("Trovary");
  g.advance(0.5);
  g.load("Videos");
  g.advance(0.5);
  return 0;
}
