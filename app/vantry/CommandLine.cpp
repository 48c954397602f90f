/*
 * Turns the command line and two environment variables into a CommandLine, and holds the help
 * text. parseCommandLine walks argv once through Args and offers each option to a chain of
 * parsers, one per family of options. A parser answers NotMine before it consumes anything, so the
 * next one sees the same position. The first failure ends the pass with its message in the
 * caller's error string.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/vantry/GameApp.h"

namespace app {

// Defaults are written out here as plain text, so a default changed elsewhere has to be changed
// here too.
std::string usage() {
  return "Usage: vantry [options]\n"
         "  --headless            no window or sound; JSON-line commands on standard input\n"
         "  --autoplay N          play N stages like a patient player, printing progress\n"
         "  --fullscreen          start in fullscreen (F11 toggles)\n"
         "  --mute                no sound (M toggles)\n"
         "  --data-dir DIR        where progress is kept (default: $XDG_DATA_HOME/quorble-vantry)\n"
         "  --seed N              seed of the random draws (default: drawn at start and logged)\n"
         "  --offline             no network at all; the device reports no internet\n"
         "  --ads auto|manual     auto: videos load and play to the end; manual: driven by 'ads' commands\n"
         "  --ads-delay S         seconds a video takes to load (default 1)\n"
         "  --ads-fill F          share of loads that succeed, 0 to 1 (default 1)\n"
         "  --ads-length S        seconds a video plays (default 5)\n"
         "  --datetime-url URL    the maker's web service lookup\n"
         "  --location-url URL    the geolocation lookup\n"
         "  --tree-url URL        REST tree database (default: embedded tree in the data folder)\n"
         "  --collector-url URL   analytics collector (default: JSON lines in the data folder)\n"
         "  --assets DIR          an asset folder (repeatable; default: found beside the program)\n"
         "  --size WxH            window size (default 540x960 times the display's scale; at least 360x640)\n"
         "  --screenshot FILE     save a PNG of the window after --after seconds and exit\n"
         "  --after SECONDS       (default 3)\n"
         "  --scene NAME          open that scene once the game has started (window)\n"
         "  --frame-stats         log start-up and per-frame timings at exit (window)\n"
         "  --full-redraw         draw every frame whole, not only what changed (window)\n"
         "  --verbose             every log line on standard error, not only warnings (window)\n"
         "  --exit-after-frames N exit once N frames have been shown (window)\n"
         "  --help, --version\n"
         "Secrets for the REST tree and the collector come from the environment:\n"
         "  VANTRY_TREE_TOKEN, VANTRY_COLLECTOR_TOKEN\n";
}

namespace {

// One pass over argv: the option being read, its value, and the first error.
class Args {
 public:
  Args(int argc, char** argv, std::string& error) : argc_(argc), argv_(argv), error_(error) {}
  // i_ starts at 0 and is raised first, so the program's name in argv[0] is skipped.
  bool next() { return ++i_ < argc_; }
  // Valid only after next() returned true. Once need() has run, this is the value and no longer
  // the option, which is why callers keep their own copy of the option.
  std::string current() const { return argv_[i_]; }
  std::string& error() { return error_; }
  // Takes the following word whatever it looks like: "--data-dir --mute" names a folder "--mute".
  // Only the end of argv counts as a missing value.
  bool need(const std::string& flag, std::string& value) {
    if (i_ + 1 >= argc_) {
      error_ = flag + " needs a value";
      return false;
    }
    value = argv_[++i_];
    return true;
  }
  // The whole text must be a number: for "1.5x" strtod stops at the x and the value is refused.
  // Empty text needs its own test, because there `end` also points at the terminator. Ranges are
  // left to the caller.
  bool number(const std::string& flag, const std::string& v, double& d) {
    char* end = nullptr;
    d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0') {
      error_ = flag + ": not a number: " + v;
      return false;
    }
    return true;
  }

 private:
  int argc_;
  char** argv_;
  int i_ = 0;
  // The caller's own string, so a message set here or through error() is what parseCommandLine
  // hands back.
  std::string& error_;
};

// NotMine passes the option on to the next parser; Failed means that the error text is already
// set.
enum class Parsed { NotMine, Ok, Failed };

Parsed ok(bool good) { return good ? Parsed::Ok : Parsed::Failed; }

// Switches take no value, so this needs no Args. --help and --version only set a flag and the pass
// goes on, so "--help --foo" still fails on the unknown option.
Parsed parseSwitch(const std::string& a, CommandLine& out) {
  if (a == "--help" || a == "-h")
    out.help = true;
  else if (a == "--version")
    out.version = true;
  else if (a == "--headless")
    out.app.headless = true;
  else if (a == "--fullscreen")
    out.fullscreen = true;
  else if (a == "--mute")
    out.mute = true;
  else if (a == "--offline")
    out.app.offline = true;
  else if (a == "--frame-stats")
    out.frameStats = true;
  else if (a == "--full-redraw")
    out.fullRedraw = true;
  else if (a == "--verbose")
    out.app.verbose = true;
  else
    return Parsed::NotMine;
  return Parsed::Ok;
}

Parsed parseSeed(Args& args, const std::string& a, CommandLine& out) {
  // Args::number would not do here: a double is exact only up to 2^53, so 9007199254740993 would
  // come back as 9007199254740992.
  std::string v;
  if (!args.need(a, v)) return Parsed::Failed;
  // Every seed the game logs must replay exactly, so all 64 bits are read as digits.
  errno = 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v.c_str(), &end, 10);
  // strtoull alone accepts leading spaces and signs, and turns "-1" into 18446744073709551615; the
  // digits test refuses those. A number too large for 64 bits sets ERANGE, which is why errno is
  // cleared first.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || *end != '\0' ||
      errno == ERANGE) {
    args.error() = "--seed takes a whole number from 0 to 18446744073709551615";
    return Parsed::Failed;
  }
  out.app.seed = n;
  // Clears what parseCommandLine set at the start, so GameApp::drawSeed keeps this seed instead of
  // drawing one.
  out.app.seedFromEntropy = false;
  return Parsed::Ok;
}

Parsed parseAds(Args& args, const std::string& a, CommandLine& out) {
  std::string v;
  double d = 0;
  if (a == "--ads") {
    if (!args.need(a, v)) return Parsed::Failed;
    // GameApp only compares the value with "manual", so a misspelt word let through here would
    // quietly mean auto.
    if (v != "auto" && v != "manual") {
      args.error() = "--ads takes auto or manual";
      return Parsed::Failed;
    }
    out.app.ads = v;
  } else if (a == "--ads-delay") {
    if (!args.need(a, v) || !args.number(a, v, d)) return Parsed::Failed;
    out.app.adsLoadDelay = d;
  } else if (a == "--ads-fill") {
    if (!args.need(a, v) || !args.number(a, v, d)) return Parsed::Failed;
    if (d < 0 || d > 1) {
      args.error() = "--ads-fill takes a share from 0 to 1";
      return Parsed::Failed;
    }
    out.app.adsFillRate = d;
  } else if (a == "--ads-length") {
    if (!args.need(a, v) || !args.number(a, v, d)) return Parsed::Failed;
    out.app.adsVideoLength = d;
  } else {
    return Parsed::NotMine;
  }
  return Parsed::Ok;
}

// Options whose value is kept as it is given: folders, addresses, files, names.
Parsed parseText(Args& args, const std::string& a, CommandLine& out) {
  if (a == "--data-dir") return ok(args.need(a, out.app.dataDir));
  if (a == "--datetime-url") return ok(args.need(a, out.app.datetimeUrl));
  if (a == "--location-url") return ok(args.need(a, out.app.locationUrl));
  if (a == "--tree-url") return ok(args.need(a, out.app.treeUrl));
  if (a == "--collector-url") return ok(args.need(a, out.app.collectorUrl));
  if (a == "--screenshot") return ok(args.need(a, out.screenshot));
  if (a == "--scene") return ok(args.need(a, out.startScene));
  if (a == "--assets") {
    std::string v;
    if (!args.need(a, v)) return Parsed::Failed;
    // Repeats add up in the order given, while the other text options keep the last value. A
    // single entry is enough to make resolveAssetRoots skip its search.
    out.app.assetRoots.push_back(v);
    return Parsed::Ok;
  }
  return Parsed::NotMine;
}

// Counts, sizes and durations of a run.
Parsed parseRun(Args& args, const std::string& a, CommandLine& out) {
  std::string v;
  double d = 0;
  if (a == "--autoplay") {
    if (!args.need(a, v) || !args.number(a, v, d) || d < 0) {
      // need() and number() have already written their message when they fail; only a negative
      // count arrives here with the error still empty.
      if (args.error().empty()) args.error() = "--autoplay takes a count";
      return Parsed::Failed;
    }
    out.autoplay = static_cast<int>(d);
  } else if (a == "--size") {
    if (!args.need(a, v)) return Parsed::Failed;
    int w = 0, h = 0;
    // sscanf returns how many numbers it filled: "540x960" gives 2, "540" only 1. Nothing is
    // stored until both have passed.
    if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 90 || h < 160 || w > 8000 || h > 8000) {
      args.error() = "--size takes WIDTHxHEIGHT";
      return Parsed::Failed;
    }
    out.app.screenWidth = w;
    out.app.screenHeight = h;
    out.sizeGiven = true;
  } else if (a == "--exit-after-frames") {
    // Written as !(d >= 1) so that "nan", which strtod accepts, is refused along with 0 and
    // negative counts.
    if (!args.need(a, v) || !args.number(a, v, d) || !(d >= 1)) {
      if (args.error().empty()) args.error() = "--exit-after-frames takes a count";
      return Parsed::Failed;
    }
    // Converting a double beyond int's range is undefined, so the count is capped first: 5e9
    // becomes 1000000000. Fractions are dropped, 2.9 giving 2.
    out.exitAfterFrames = static_cast<int>(std::min(d, 1e9));
  } else if (a == "--after") {
    if (!args.need(a, v) || !args.number(a, v, d)) return Parsed::Failed;
    out.screenshotAfter = d;
  } else {
    return Parsed::NotMine;
  }
  return Parsed::Ok;
}

}  // namespace

// `error` should be empty on entry, because parseRun writes some messages only into an empty
// string. On false, `out` keeps whatever was read before the failure and should not be used.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  // Set before the pass, so that --seed can turn it off.
  out.app.seedFromEntropy = true;
  Args args(argc, argv, error);
  while (args.next()) {
    std::string a = args.current();
    // A new family of options joins this chain, and must return NotMine before calling need(), or
    // the next parser would start from the wrong word.
    Parsed p = parseSwitch(a, out);
    if (p == Parsed::NotMine && a == "--seed") p = parseSeed(args, a, out);
    if (p == Parsed::NotMine) p = parseAds(args, a, out);
    if (p == Parsed::NotMine) p = parseText(args, a, out);
    if (p == Parsed::NotMine) p = parseRun(args, a, out);
    if (p == Parsed::Failed) return false;
    if (p == Parsed::NotMine) {
      error = "unknown option: " + a;
      return false;
    }
  }
  // Read only after every option has parsed. An unset variable leaves the token as it was; one
  // that is set but empty makes it empty.
  if (const char* t = std::getenv("VANTRY_TREE_TOKEN")) out.app.treeToken = t;
  if (const char* t = std::getenv("VANTRY_COLLECTOR_TOKEN")) out.app.collectorToken = t;
  return true;
}

}  // namespace app
