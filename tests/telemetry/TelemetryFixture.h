#pragma once
// Worlds, web services and the companion service for the telemetry tests. Everything listens
// on 127.0.0.1 only, and every wait is bounded.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/core/GameManager.h"
#include "game/telemetry/FbDatabase.h"
#include "game/telemetry/FirebaseController.h"
#include "game/telemetry/RestClient.h"
#include "platform/backends/CurlHttpClient.h"
#include "platform/backends/FileAnalytics.h"
#include "platform/backends/ScriptedDevice.h"
#include "platform/backends/SqliteTreeDatabase.h"
#include "platform/engine/World.h"
#include "support/Files.h"
#include "support/ServiceProcess.h"

namespace httplib {
class Server;
}

namespace telemetrytest {

std::string makeTempDir();
using testing_support::readFile;
void writeFile(const std::filesystem::path& path, const std::string& text);

// How the fake web service answers one path.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  int delayMs = 0;
};

// A web service in this process whose answers each test sets.
class FakeWeb {
 public:
  FakeWeb();
  ~FakeWeb();
  FakeWeb(const FakeWeb&) = delete;
  FakeWeb& operator=(const FakeWeb&) = delete;

  void answer(const std::string& path, Answer a);
  int hits(const std::string& path) const;
  std::string url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
};

// A port that takes connections into its backlog and never answers them.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  std::string url(const std::string& path) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The file backend, with every call also recorded.
class RecordingAnalytics : public platform::Analytics {
 public:
  struct Event {
    std::string name, param;
    platform::AnalyticsValue value;
  };
  explicit RecordingAnalytics(const std::string& file) : file_(file, nullptr) {}

  void checkDependencies(std::function<void(bool)> done) override {
    file_.checkDependencies(std::move(done));
  }
  void setCollectionEnabled(bool on) override {
    collectionCalls.push_back(on);
    file_.setCollectionEnabled(on);
  }
  bool collectionEnabled() const override { return file_.collectionEnabled(); }
  void setUserId(const std::string& id) override { file_.setUserId(id); }
  void setUserProperty(const std::string& n, const std::string& v) override { file_.setUserProperty(n, v); }
  void setSessionTimeout(double s) override { file_.setSessionTimeout(s); }
  void logEvent(const std::string& name, const std::string& param,
                const platform::AnalyticsValue& v) override {
    events.push_back({name, param, v});
    file_.logEvent(name, param, v);
  }
  const std::string& path() const { return file_.path(); }

  std::vector<Event> events;
  std::vector<bool> collectionCalls;

 private:
  platform::FileAnalytics file_;
};

// The five long-lived components of the first scene (no ads), over real services: libcurl, the
// embedded tree completing its check on a thread of its own, and the analytics file. The asset
// folder holds an empty "Splash" and "Gameplay" and a stand-in new-version panel template.
class TelemetryWorld {
 public:
  struct Options {
    bool testing = false;
    bool execSave = true;
    std::string datetimeUrl;
    std::string locationUrl;
    bool internet = true;
    std::string treeFile;            // empty: a fresh file in the world's folder
    bool treeOnWorkerThread = true;  // false: the tree's check completes at once, as a REST tree's does
  };
  explicit TelemetryWorld(const Options& options);
  ~TelemetryWorld();

  // What the consent panel does with an answer.
  void answerConsent(bool yes);
  void load(const std::string& scene);
  void step(int frames = 1);
  // Steps frames of 1/60 s, at most `gameSeconds` of them, pausing a millisecond between frames
  // so that loopback replies arrive within a fraction of a game second.
  bool runUntil(const std::function<bool()>& done, double gameSeconds);
  // Runs until `line` is logged `times` times.
  bool runUntilLogged(const std::string& line, double gameSeconds, int times = 1);
  int logged(const std::string& line) const;
  bool loggedStartingWith(const std::string& prefix) const;
  // The embedded tree as stored (names escaped, members in the order written).
  nlohmann::ordered_json wholeTree();
  // A node by its stored path ("users/AAA0000/Dates"), or nothing.
  std::optional<nlohmann::ordered_json> node(const std::string& path);

  std::string dir;
  platform::ScriptedDevice device;
  std::unique_ptr<platform::Preferences> prefs;
  platform::CurlHttpClient http;
  std::unique_ptr<platform::SqliteTreeDatabase> tree;
  std::unique_ptr<RecordingAnalytics> analytics;
  std::unique_ptr<engine::World> world;
  game::GameManager* gm = nullptr;
  game::FbDatabase* db = nullptr;
  game::FirebaseController* fc = nullptr;
  game::RestClient* rest = nullptr;
};

// Makes the "FbDatabase" of scene files with fixed switches while it lives, so a whole game
// can run with writing enabled; the build's switches come back afterwards.
class DatabaseSwitches {
 public:
  DatabaseSwitches(bool testing, bool execSave);
  ~DatabaseSwitches();
};

// The real vantry-service binary of this build, on a free loopback port.
class CompanionService {
 public:
  // `config` is written to a file and passed with --config; `operatorToken`, when set, is the
  // service's operator token (and what node() reads with).
  explicit CompanionService(const nlohmann::json& config, const std::string& operatorToken = "");
  ~CompanionService();
  CompanionService(const CompanionService&) = delete;
  CompanionService& operator=(const CompanionService&) = delete;

  bool running() const { return process_.running(); }
  const std::string& error() const { return error_; }
  std::string url(const std::string& path) const { return process_.url(path); }
  // A tree node through the service's own GET, or null JSON when absent.
  nlohmann::json node(const std::string& path);
  // Requests the service logged for a method and a path ("GET /qel_ws.php").
  int requests(const std::string& methodAndPath) const;
  // The service's log so far.
  std::string log() const;

 private:
  servicetest::TempDir dir_;
  servicetest::ServiceProcess process_;
  std::string token_;
  std::string error_;
  platform::CurlHttpClient client_;
};

}  // namespace telemetrytest
