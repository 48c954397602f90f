#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/vantry/GameApp.h"

namespace app {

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
         "  --verbose             every log line on standard error, not only warnings (window)\n"
         "  --exit-after-frames N exit once N frames have been shown (window)\n"
         "  --help, --version\n"
         "Secrets for the REST tree and the collector come from the environment:\n"
         "  VANTRY_TREE_TOKEN, VANTRY_COLLECTOR_TOKEN\n";
}

bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  out.app.seedFromEntropy = true;
  auto need = [&](int& i, const std::string& flag, std::string& value) {
    if (i + 1 >= argc) {
      error = flag + " needs a value";
      return false;
    }
    value = argv[++i];
    return true;
  };
  auto number = [&](const std::string& flag, const std::string& v, double& d) {
    char* end = nullptr;
    d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0') {
      error = flag + ": not a number: " + v;
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], v;
    double d = 0;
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
    else if (a == "--data-dir") {
      if (!need(i, a, out.app.dataDir)) return false;
    } else if (a == "--seed") {
      if (!need(i, a, v)) return false;
      // Every seed the game logs must replay exactly, so all 64 bits are read as digits.
      errno = 0;
      char* end = nullptr;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || *end != '\0' ||
          errno == ERANGE) {
        error = "--seed takes a whole number from 0 to 18446744073709551615";
        return false;
      }
      out.app.seed = n;
      out.app.seedFromEntropy = false;
    } else if (a == "--ads") {
      if (!need(i, a, v)) return false;
      if (v != "auto" && v != "manual") {
        error = "--ads takes auto or manual";
        return false;
      }
      out.app.ads = v;
    } else if (a == "--ads-delay") {
      if (!need(i, a, v) || !number(a, v, d)) return false;
      out.app.adsLoadDelay = d;
    } else if (a == "--ads-fill") {
      if (!need(i, a, v) || !number(a, v, d)) return false;
      if (d < 0 || d > 1) {
        error = "--ads-fill takes a share from 0 to 1";
        return false;
      }
      out.app.adsFillRate = d;
    } else if (a == "--ads-length") {
      if (!need(i, a, v) || !number(a, v, d)) return false;
      out.app.adsVideoLength = d;
    } else if (a == "--autoplay") {
      if (!need(i, a, v) || !number(a, v, d) || d < 0) {
        if (error.empty()) error = "--autoplay takes a count";
        return false;
      }
      out.autoplay = static_cast<int>(d);
    } else if (a == "--datetime-url") {
      if (!need(i, a, out.app.datetimeUrl)) return false;
    } else if (a == "--location-url") {
      if (!need(i, a, out.app.locationUrl)) return false;
    } else if (a == "--tree-url") {
      if (!need(i, a, out.app.treeUrl)) return false;
    } else if (a == "--collector-url") {
      if (!need(i, a, out.app.collectorUrl)) return false;
    } else if (a == "--assets") {
      if (!need(i, a, v)) return false;
      out.app.assetRoots.push_back(v);
    } else if (a == "--size") {
      if (!need(i, a, v)) return false;
      int w = 0, h = 0;
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 90 || h < 160 || w > 8000 || h > 8000) {
        error = "--size takes WIDTHxHEIGHT";
        return false;
      }
      out.app.screenWidth = w;
      out.app.screenHeight = h;
      out.sizeGiven = true;
    } else if (a == "--screenshot") {
      if (!need(i, a, out.screenshot)) return false;
    } else if (a == "--scene") {
      if (!need(i, a, out.startScene)) return false;
    } else if (a == "--frame-stats")
      out.frameStats = true;
    else if (a == "--verbose")
      out.app.verbose = true;
    else if (a == "--exit-after-frames") {
      if (!need(i, a, v) || !number(a, v, d) || !(d >= 1)) {
        if (error.empty()) error = "--exit-after-frames takes a count";
        return false;
      }
      out.exitAfterFrames = static_cast<int>(std::min(d, 1e9));
    } else if (a == "--after") {
      if (!need(i, a, v) || !number(a, v, d)) return false;
      out.screenshotAfter = d;
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  if (const char* t = std::getenv("VANTRY_TREE_TOKEN")) out.app.treeToken = t;
  if (const char* t = std::getenv("VANTRY_COLLECTOR_TOKEN")) out.app.collectorToken = t;
  return true;
}

}  // namespace app
