#pragma once
// The headless protocol: one JSON command a line in, one JSON reply a line out.
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/World.h"

namespace app {

class GameApp;

class HeadlessDriver {
 public:
  explicit HeadlessDriver(GameApp& app, double frameStep = 1.0 / 60.0);
  // Handles one line and returns the reply; `quit` turns true on "quit".
  std::string handle(const std::string& line, bool& quit);
  // Reads commands until "quit" or the end of the input. Returns the exit code.
  int run(std::istream& in, std::ostream& out);
  double frameStep() const { return step_; }

  // The state of one object as the "object" command reports it.
  static nlohmann::json describeObject(engine::World& world, const engine::GameObject& o);

 private:
  // What a command's handler works with: the command's fields, the world and the quit flag.
  struct Request {
    const nlohmann::json& cmd;
    engine::World& world;
    bool& quit;
  };
  using Handler = nlohmann::json (HeadlessDriver::*)(const Request&);

  nlohmann::json command(const nlohmann::json& cmd, bool& quit);
  nlohmann::json onStep(const Request& r);
  nlohmann::json onAdvance(const Request& r);
  nlohmann::json onLoad(const Request& r);
  nlohmann::json onPress(const Request& r);
  nlohmann::json onTap(const Request& r);
  nlohmann::json onScene(const Request& r);
  nlohmann::json onObject(const Request& r);
  nlohmann::json onFind(const Request& r);
  nlohmann::json onPrefs(const Request& r);
  nlohmann::json onSetpref(const Request& r);
  nlohmann::json onDelpref(const Request& r);
  nlohmann::json onAds(const Request& r);
  nlohmann::json onLog(const Request& r);
  nlohmann::json onQuit(const Request& r);
  nlohmann::json pressAt(engine::World& w, engine::Vec2 p);
  nlohmann::json frames(int n);
  nlohmann::json status();
  GameApp& app_;
  double step_;
};

}  // namespace app
