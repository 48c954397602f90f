#pragma once
// A whole headless game for tests: the real scenes, the real services, a temporary data folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/vantry/GameApp.h"
#include "app/vantry/HeadlessDriver.h"
#include "support/Files.h"

namespace testing_support {

inline app::AppOptions testOptions() {
  app::AppOptions o;
  o.headless = true;
  o.memoryStore = true;
  o.offline = true;
  o.ads = "manual";
  o.echoLog = false;
  return o;
}

class TestGame {
 public:
  // Boots the game ("Loading" created; the first step starts it and moves to "Splash").
  explicit TestGame(app::AppOptions options = testOptions(), bool boot = true) {
    if (options.dataDir.empty()) {
      dir_ = makeTempDir();
      options.dataDir = dir_;
    }
    app_ = std::make_unique<app::GameApp>(options);
    driver_ = std::make_unique<app::HeadlessDriver>(*app_);
    if (boot) app_->boot();
  }
  ~TestGame() {
    driver_.reset();
    app_.reset();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

  engine::World& world() { return app_->world(); }
  app::GameApp& app() { return *app_; }
  platform::Preferences& prefs() { return world().prefs(); }
  const std::string& dataDir() const { return app_->dataDir(); }

  // A driver command, as JSON.
  nlohmann::json cmd(const nlohmann::json& c) {
    bool quit = false;
    return nlohmann::json::parse(driver_->handle(c.dump(), quit));
  }
  void step(int frames = 1) { cmd({{"cmd", "step"}, {"frames", frames}}); }
  void advance(double seconds) { cmd({{"cmd", "advance"}, {"seconds", seconds}}); }
  // Loads a scene as the game would, and runs the frame that loads it.
  bool load(const std::string& scene) { return cmd({{"cmd", "load"}, {"scene", scene}})["ok"].get<bool>(); }
  // A press at an object's position; returns the name of the object that took it ("" for none).
  std::string press(const std::string& object) {
    auto r = cmd({{"cmd", "press"}, {"object", object}});
    return r.contains("target") && r["target"].is_string() ? r["target"].get<std::string>() : std::string();
  }
  engine::GameObject* find(const std::string& name) { return world().find(name); }
  engine::GameObject* findAny(const std::string& name) { return world().findAny(name); }
  engine::GameObject* findWithTag(const std::string& tag) { return world().findWithTag(tag); }
  // How many log lines read exactly `text`.
  int logCount(const std::string& text) {
    int n = 0;
    for (const auto& l : world().log().lines()) n += l == text;
    return n;
  }

 private:
  std::string dir_;
  std::unique_ptr<app::GameApp> app_;
  std::unique_ptr<app::HeadlessDriver> driver_;
};

}  // namespace testing_support
