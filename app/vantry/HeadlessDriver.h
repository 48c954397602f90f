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
  nlohmann::json command(const nlohmann::json& cmd, bool& quit);
  nlohmann::json frames(int n);
  nlohmann::json status();
  GameApp& app_;
  double step_;
};

}  // namespace app
