#pragma once
// Builds the services and the world for one run of the game, window or headless.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace platform {
class LogFile;
class ScriptedDevice;
class LocalAdNetwork;
class SqlitePreferencesBackend;
}  // namespace platform

namespace app {

struct AppOptions {
  bool headless = false;
  std::string dataDir;  // empty: the default data folder
  uint64_t seed = 1;
  bool seedFromEntropy = false;  // draw the seed from the OS and log it (the command line without --seed)
  bool offline = false;
  std::string ads = "auto";  // auto | manual
  double adsLoadDelay = 1.0;
  double adsFillRate = 1.0;
  double adsVideoLength = 5.0;
  bool memoryStore = false;             // keep preferences in memory only (tests)
  std::vector<std::string> assetRoots;  // empty: found beside the program (AssetLookup.h)
  std::string treeUrl;                  // REST tree database base URL; empty: the embedded tree
  std::string treeToken;                // sent only as a header
  std::string collectorUrl;             // analytics collector; empty: the JSON-lines file
  std::string collectorToken;
  std::string datetimeUrl;  // overrides of the game manager's endpoints
  std::string locationUrl;
  int screenWidth = 540;
  int screenHeight = 960;
  bool echoLog = true;
  bool verbose = false;  // window: every log line on standard error, not only the warnings
};

// Parses the command line; returns false with a message in `error` for a bad flag.
struct CommandLine {
  AppOptions app;
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool mute = false;
  std::string screenshot;
  double screenshotAfter = 3.0;
  int autoplay = 0;
  std::string startScene;   // window: the scene to show once the first one has moved on
  bool frameStats = false;  // window: log start-up and per-frame timings at exit
  bool fullRedraw = false;  // window: every frame drawn whole
  int exitAfterFrames = 0;  // window: exit once that many frames have been shown
  bool sizeGiven = false;   // --size: the window takes it as it is
};
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
std::string usage();

class GameApp {
 public:
  explicit GameApp(AppOptions options);
  ~GameApp();

  engine::World& world() { return *world_; }
  const AppOptions& options() const { return options_; }
  const std::string& dataDir() const { return dataDir_; }
  // Loads "Loading", the first scene; the next frame starts it.
  void boot();
  // Commits the store and lets go of the network without waiting.
  void quit();
  platform::ScriptedDevice* scriptedDevice() { return scripted_; }

 private:
  // The constructor's steps, in order: each fills the members the next ones use.
  void drawSeed();
  platform::SqlitePreferencesBackend* openStore(bool haveDir);
  void makeDevice();
  void makeNetworkServices(bool haveDir);
  void makeWorld();
  void openLogFile(bool haveDir);
  void log(const std::string& line);
  AppOptions options_;
  std::string dataDir_;
  std::unique_ptr<platform::Preferences> prefs_;
  std::unique_ptr<platform::Device> device_;
  std::unique_ptr<platform::HttpClient> http_;
  std::unique_ptr<platform::AdsNetwork> ads_;
  std::unique_ptr<platform::TreeDatabase> tree_;
  std::unique_ptr<platform::Analytics> analytics_;
  platform::ScriptedDevice* scripted_ = nullptr;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<platform::LogFile> logFile_;
  // Log lines from before the world existed, each with whether it says something went wrong.
  std::vector<std::pair<std::string, bool>> early_;
  bool closing_ = false;  // the world is gone; what is said goes to the log file
};

}  // namespace app
