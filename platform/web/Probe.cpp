#include "platform/web/Probe.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Builtins.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace {
engine::World* probed = nullptr;
}

namespace web {
void setProbedWorld(engine::World* world) { probed = world; }
}  // namespace web

// Answers, as JSON text, the scene, the clock and the stage, and with a name the active object
// of that name as fractions of the game's area from its top-left corner (null when none is).
extern "C" EMSCRIPTEN_KEEPALIVE const char* vantry_probe(const char* name) {
  static std::string answer;
  nlohmann::json a;
  if (!probed) return "null";
  engine::World& w = *probed;
  a["scene"] = w.sceneName();
  a["time"] = w.time();
  a["frames"] = w.frameCount();
  a["stage"] = w.prefs().getInt("STAGE", 0);
  if (name && *name) {
    engine::GameObject* o = w.find(name);
    engine::Camera* camera = w.mainCamera();
    if (o && camera && w.screenWidth > 0 && w.screenHeight > 0) {
      engine::Vec2 at = camera->worldToScreen(o->transform.position());
      // The camera counts screen pixels up from the bottom; the page counts down from the top.
      a["object"] = {{"x", at.x / static_cast<float>(w.screenWidth)},
                     {"y", 1.0f - at.y / static_cast<float>(w.screenHeight)}};
    } else {
      a["object"] = nullptr;
    }
  }
  answer = a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return answer.c_str();
}
