#include "app/vantry/PageProbe.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/vantry/Autoplay.h"
#include "app/vantry/GameApp.h"
#include "platform/engine/Builtins.h"
#include "platform/engine/GameObject.h"

namespace {

app::GameApp* probed = nullptr;
std::unique_ptr<app::Autoplayer> advisor;
std::ostringstream advisorLog;  // the autoplayer's stage lines; the page has no use for them

// Fractions of the game's area from its top-left corner; the camera counts pixels up from the bottom.
nlohmann::json onCanvas(engine::World& w, engine::Vec3 at) {
  engine::Camera* camera = w.mainCamera();
  if (!camera || w.screenWidth <= 0 || w.screenHeight <= 0) return nullptr;
  engine::Vec2 px = camera->worldToScreen(at);
  return {{"x", px.x / static_cast<float>(w.screenWidth)},
          {"y", 1.0f - px.y / static_cast<float>(w.screenHeight)}};
}

}  // namespace

namespace app {
void setProbedGame(GameApp* game) {
  probed = game;
  advisor.reset();
  if (game) advisor = std::make_unique<Autoplayer>(*game, 1 << 30, advisorLog);
}
}  // namespace app

// Answers, as JSON text, the scene, the clock and the stage; with "?" the tap a patient player
// would make now (null while it would wait); with a name, that active object's place.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vantry_probe(const char* what) {
  static std::string answer;
  if (!probed) return "null";
  engine::World& w = probed->world();
  nlohmann::json a;
  a["scene"] = w.sceneName();
  a["time"] = w.time();
  a["frames"] = w.frameCount();
  a["stage"] = w.prefs().getInt("STAGE", 0);
  // The saved row of the stage in progress: which eggs are still to open, as a relaunch finds it.
  if (w.prefs().has("GameplaySaves")) {
    std::string row;
    for (int i = 1; i <= 10; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "Egg%02dVisible", i);
      row += w.prefs().getString(key, "true") == "true" ? 'o' : '-';
    }
    a["savedRow"] = row;
  }
  const std::string name = what ? what : "";
  if (name == "?") {
    std::optional<app::Autoplayer::Press> press = advisor->next();
    a["tap"] = press
                   ? nlohmann::json{{"name", press->name}, {"at", onCanvas(w, {press->at.x, press->at.y, 0})}}
                   : nlohmann::json(nullptr);
  } else if (!name.empty()) {
    engine::GameObject* o = w.find(name);
    a["object"] = o ? onCanvas(w, o->transform.position()) : nlohmann::json(nullptr);
  }
  answer = a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return answer.c_str();
}
#endif
