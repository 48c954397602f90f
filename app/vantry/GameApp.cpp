#include "app/vantry/GameApp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "app/vantry/AssetLookup.h"
#include "app/vantry/LogFile.h"
#include "game/core/GameManager.h"
#include "platform/backends/DataDir.h"
#include "platform/backends/FileAnalytics.h"
#include "platform/backends/HttpAnalytics.h"
#include "platform/backends/InstallCredentials.h"
#include "platform/backends/LocalAdNetwork.h"
#include "platform/backends/RestTreeDatabase.h"
#include "platform/backends/ScriptedDevice.h"
#include "platform/backends/SqlitePreferencesBackend.h"
#include "platform/backends/SqliteTreeDatabase.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/FetchHttpClient.h"
#include "platform/web/Page.h"
#include "platform/web/WebDevice.h"
#else
#include "platform/backends/CurlHttpClient.h"
#include "platform/backends/DesktopDevice.h"
#endif

namespace app {

namespace {

// A browser page has the page's fetch and its tabs in place of libcurl and the desktop's opener,
// and no thread to answer the tree database's check from.
#ifdef __EMSCRIPTEN__
using Http = platform::FetchHttpClient;
using Device = platform::WebDevice;
constexpr bool kTreeCheckOnThread = false;
#else
using Http = platform::CurlHttpClient;
using Device = platform::DesktopDevice;
constexpr bool kTreeCheckOnThread = true;
#endif

// Offline means that nothing leaves the machine: every request fails at once, as it would with
// the network unplugged, and no lookup, tree write or analytics event is ever sent.
class NoNetwork : public platform::HttpClient {
 public:
  std::shared_ptr<platform::HttpRequest> get(const std::string&,
                                             const std::map<std::string, std::string>&) override {
    return refused();
  }
  std::shared_ptr<platform::HttpRequest> send(const std::string&, const std::string&, const std::string&,
                                              const std::map<std::string, std::string>&) override {
    return refused();
  }
  void poll() override {}
  void shutdown() override {}

 private:
  // The request is finished before the caller receives it, so one that waits on `done` sees the
  // failure at once and poll() has nothing to advance. Each call gets its own object.
  static std::shared_ptr<platform::HttpRequest> refused() {
    auto request = std::make_shared<platform::HttpRequest>();
    request->done = true;
    request->response.error = "connection error: offline";
    return request;
  }
};

std::uint64_t entropySeed() {
  std::uint64_t seed = 0;
  if (getentropy(&seed, sizeof seed) == 0) return seed;
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

GameApp::GameApp(AppOptions options) : options_(std::move(options)) {
  dataDir_ = options_.dataDir.empty() ? platform::defaultDataDir() : options_.dataDir;
  drawSeed();
  bool haveDir = platform::ensureDir(dataDir_);
  if (!haveDir) log("Data folder " + dataDir_ + " cannot be created; progress is kept in memory");
  platform::SqlitePreferencesBackend* store = openStore(haveDir);
  makeDevice();
  makeNetworkServices(haveDir);
  makeWorld();
  openLogFile(haveDir);
  if (store) store->keepLastGoodCopy();
}

void GameApp::drawSeed() {
  // Each install draws its own player id and its own run; the seed is said so that the run
  // can be replayed with --seed.
  if (!options_.seedFromEntropy) return;
  options_.seed = entropySeed();
  options_.seedFromEntropy = false;
  // Said, not warned: the log keeps it, a player's terminal need not show it.
  early_.emplace_back("Random draws seeded with " + std::to_string(options_.seed) + " (replay with --seed " +
                          std::to_string(options_.seed) + ")",
                      false);
}

platform::SqlitePreferencesBackend* GameApp::openStore(bool haveDir) {
  std::unique_ptr<platform::PreferencesBackend> backend;
  platform::SqlitePreferencesBackend* store = nullptr;
  if (options_.memoryStore || !haveDir) {
    backend = std::make_unique<platform::MemoryPreferencesBackend>();
  } else {
    auto sqlite = std::make_unique<platform::SqlitePreferencesBackend>(
        dataDir_ + "/prefs.sqlite3", [this](const std::string& s) { log(s); });
    store = sqlite.get();
    backend = std::move(sqlite);
  }
  prefs_ = std::make_unique<platform::Preferences>(std::move(backend));
  return store;
}

void GameApp::makeDevice() {
  if (options_.headless) {
    auto d = std::make_unique<platform::ScriptedDevice>();
    d->time = platform::localTimeNow();
    d->reachable = !options_.offline;
    d->version = VANTRY_VERSION;
    scripted_ = d.get();
    device_ = std::move(d);
  } else {
    device_ =
        std::make_unique<Device>(VANTRY_VERSION, !options_.offline, [this](const std::string& s) { log(s); });
  }
}

void GameApp::makeNetworkServices(bool haveDir) {
  auto logFn = [this](const std::string& s) { log(s); };
  if (options_.offline) {
    http_ = std::make_unique<NoNetwork>();
  } else {
    // Writes to the companion service go with this installation's own credential, got at sign-up,
    // unless a token was given for them.
    auto signedIn = std::make_unique<platform::InstallCredentials>(
        std::make_unique<Http>(), haveDir ? dataDir_ + "/service-credentials.json" : "", logFn);
    std::string tree = options_.treeUrl;
    while (!tree.empty() && tree.back() == '/') tree.pop_back();
    if (!tree.empty() && options_.treeToken.empty()) signedIn->addService(tree + "/", tree + "/signup");
    const std::string& collector = options_.collectorUrl;
    const size_t pathAt =
        collector.find('/', collector.find("://") == std::string::npos ? 0 : collector.find("://") + 3);
    if (!collector.empty() && options_.collectorToken.empty())
      signedIn->addService(
          collector,
          (pathAt == std::string::npos ? collector : collector.substr(0, collector.rfind('/'))) + "/signup");
    http_ = std::move(signedIn);
  }

  platform::AdsSettings ads;
  ads.manual = options_.ads == "manual";
  ads.loadDelay = options_.adsLoadDelay;
  ads.fillRate = options_.adsFillRate;
  ads.videoLength = options_.adsVideoLength;
  ads_ = std::make_unique<platform::LocalAdNetwork>(ads, options_.seed);

  if (!options_.treeUrl.empty())
    tree_ = std::make_unique<platform::RestTreeDatabase>(*http_, options_.treeUrl, options_.treeToken, logFn);
  else
    tree_ =
        std::make_unique<platform::SqliteTreeDatabase>(dataDir_ + "/tree.sqlite3", logFn, kTreeCheckOnThread);

  std::unique_ptr<platform::JsonLinesAnalytics> analytics;
  if (!options_.collectorUrl.empty())
    analytics = std::make_unique<platform::HttpAnalytics>(
        *http_, options_.collectorUrl, options_.collectorToken,
        haveDir && !options_.memoryStore ? dataDir_ + "/analytics-queue.sqlite3" : std::string(), logFn);
  else
    analytics = std::make_unique<platform::FileAnalytics>(dataDir_ + "/analytics.jsonl", logFn);
  analytics->setAppVersion(VANTRY_VERSION);
  analytics_ = std::move(analytics);
}

void GameApp::makeWorld() {
  platform::Services services;
  services.prefs = prefs_.get();
  services.device = device_.get();
  services.http = http_.get();
  services.ads = ads_.get();
  services.tree = tree_.get();
  services.analytics = analytics_.get();
  services.dataDir = dataDir_;
  services.offline = options_.offline;
#ifdef __EMSCRIPTEN__
  static web::PageSceneFiles pageFiles;
  services.sceneFiles = &pageFiles;
#endif

  engine::WorldOptions wo;
  wo.assetRoots = resolveAssetRoots(options_.assetRoots);
  wo.seed = options_.seed;
  wo.screenWidth = options_.screenWidth;
  wo.screenHeight = options_.screenHeight;
  wo.echoLog = options_.echoLog;
  try {
    world_ = std::make_unique<engine::World>(services, wo);
  } catch (...) {
    for (const auto& [line, warning] : early_) std::fprintf(stderr, "%s\n", line.c_str());
    throw;
  }
}

void GameApp::openLogFile(bool haveDir) {
  // A player at a terminal sees what went wrong; everything else goes to the log file.
  world_->log().echoInfo = options_.headless || options_.verbose;
  if (haveDir && !options_.memoryStore) {
    logFile_ = std::make_unique<platform::LogFile>(dataDir_ + "/vantry.log");
    if (logFile_->isOpen())
      world_->log().sink = [file = logFile_.get()](const std::string& line, engine::Log::Level level) {
        file->write(line, level);
      };
  }
  // What was said before the world had a log (the store's opening, the seed) goes into it.
  for (const auto& [line, warning] : early_) {
    if (warning)
      world_->log().warn(line);
    else
      world_->log().write(line);
  }
  early_.clear();
}

GameApp::~GameApp() {
  world_.reset();
  // The backends may still report while they close (the device reaps the link openers that
  // ended): the log file and standard error take it, so they go last.
  closing_ = true;
  if (http_) http_->shutdown();
  analytics_.reset();
  tree_.reset();
  ads_.reset();
  device_.reset();
  http_.reset();
  prefs_.reset();
  logFile_.reset();
}

void GameApp::log(const std::string& line) {
  // What the backends report is always something that went wrong.
  if (world_) {
    world_->log().warn(line);
  } else if (closing_) {
    if (logFile_ && logFile_->isOpen()) logFile_->write(line, engine::Log::Level::Warning);
    std::fprintf(stderr, "%s\n", line.c_str());
  } else {
    early_.emplace_back(line, true);
  }
}

// The overrides can only be set once the scene load has had its chance to create the game manager,
// and they go in before the first frame runs. An empty option leaves the manager's own address in
// place.
void GameApp::boot() {
  world_->loadSceneNow("Loading");
  if (auto* gm = game::GameManager::instance()) {
    if (!options_.datetimeUrl.empty()) gm->datetimeUrl = options_.datetimeUrl;
    if (!options_.locationUrl.empty()) gm->locationUrl = options_.locationUrl;
  }
}

void GameApp::quit() {
  if (!world_->commitPrefs()) log("Preferences: the last commit failed");
  if (analytics_) analytics_->flush();
  if (http_) http_->shutdown();
}

}  // namespace app
