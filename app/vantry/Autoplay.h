#pragma once
// Plays like a patient player: presses what a player would press, stage after stage.
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {
class Camera;
class GameObject;
class World;
}  // namespace engine

namespace app {

class GameApp;

class Autoplayer {
 public:
  Autoplayer(GameApp& app, int stages, std::ostream& out);
  // Called before each frame; false once the stages are played.
  bool tick();
  // What a patient player would press now (in world units), without pressing it; called
  // instead of tick by a player of its own (a browser test's taps). Counts the stages as tick does.
  struct Press {
    std::string name;
    engine::Vec2 at;
  };
  std::optional<Press> next();
  int stagesPlayed() const { return played_; }

 private:
  void report();
  // What find() would give, from the objects of that name in this scene, looked up once.
  void followScene(engine::World& w);
  engine::GameObject* lookUp(engine::World& w, const std::string& name);
  engine::Camera* camera(engine::World& w);
  bool looksPressable(engine::World& w, engine::GameObject& o);
  bool eggReady(engine::World& w, engine::GameObject& egg);
  uint64_t cachedScene_ = ~0ull;
  std::map<std::string, std::vector<engine::GameObject*>> named_;
  engine::Camera* camera_ = nullptr;
  GameApp& app_;
  int target_;
  std::ostream& out_;
  int played_ = 0;
  int lastStage_ = 0;
  double nextPress_ = 0;
  bool askedForVideo_ = false;
  unsigned long long frames_ = 0;
  double started_ = 0;
};

// Headless: runs frames at full speed until N stages are played. Returns the exit code.
int runAutoplay(GameApp& app, int stages, std::ostream& out, Autoplayer* player);

}  // namespace app
