#include "app/vantry/Autoplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "app/vantry/GameApp.h"
#include "game/breaking_tools/ItemBreaker.h"
#include "game/stage/BigEgg.h"

namespace app {

namespace {
double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a patient player presses in each scene, most urgent first.
struct Plan {
  const char* scene;
  std::vector<const char*> buttons;
};
const Plan kPlans[] = {
    {"Splash", {"ButtonGDPRYes", "ButtonGDPRClose", "ButtonPlay"}},
    {"Gameplay", {"ButtonCloseCoinsPanel", "ButtonPlayAd", "ButtonPlay", "BigEgg"}},
    {"Trovary", {"ButtonBack"}},
    {"Videos", {"ButtonBack"}},
};

}  // namespace

void Autoplayer::followScene(engine::World& w) {
  if (cachedScene_ == w.sceneLoads()) return;
  cachedScene_ = w.sceneLoads();
  named_.clear();
  camera_ = nullptr;
}

engine::GameObject* Autoplayer::lookUp(engine::World& w, const std::string& name) {
  followScene(w);
  auto it = named_.find(name);
  if (it == named_.end()) {
    std::vector<engine::GameObject*> all;
    w.forEachObject(false, [&](engine::GameObject& o) {
      if (o.name == name) all.push_back(&o);
    });
    it = named_.emplace(name, std::move(all)).first;
  }
  // An object destroyed since it was listed is freed, and its address may be another's now.
  for (engine::GameObject* o : it->second)
    if (w.alive(o) && o->name == name && o->activeInHierarchy()) return o;
  return nullptr;
}

engine::Camera* Autoplayer::camera(engine::World& w) {
  followScene(w);
  if (!camera_ || !w.alive(camera_) || !camera_->isActiveAndEnabled()) camera_ = w.mainCamera();
  return camera_;
}

// On screen, opaque and in its enabled (plain white) colour, as a player would see a live button.
bool Autoplayer::looksPressable(engine::World& w, engine::GameObject& o) {
  engine::Camera* cam = camera(w);
  engine::Vec3 p = o.transform.position();
  if (cam) {
    engine::Vec3 c = cam->transform().position();
    if (std::abs(p.x - c.x) > cam->halfWidth() || std::abs(p.y - c.y) > cam->orthographicSize) return false;
  }
  if (auto* sr = o.getComponent<engine::SpriteRenderer>()) {
    if (sr->sortingLayer == "Default") return false;  // parked behind the backgrounds
    if (sr->color.a < 0.5f) return false;
    if (sr->color.r != 1.0f) return false;
  }
  return true;
}
// The egg takes a strike only while it and the tool are at rest; on ordinary stages a player
// also waits the half second for the hammer.
bool Autoplayer::eggReady(engine::World& w, engine::GameObject& egg) {
  auto* big = egg.getComponent<game::BigEgg>();
  if (!big) return true;
  if (!big->isBlack && egg.getComponent<engine::SpriteRenderer>() &&
      egg.getComponent<engine::SpriteRenderer>()->sortingLayer != "Egg")
    return true;  // the creature is out: the tap moves on
  if (big->moveEgg || big->jump || big->jumping || big->horaOpenEgg != 0) return false;
  if (!big->faseGolden && !big->stageBonus && !big->hammerVisible) return false;
  engine::GameObject* tool = lookUp(w, "ItemBreaker");
  if (!tool) return true;
  auto* ib = tool->getComponent<game::ItemBreaker>();
  return !(ib && ib->move);
}

Autoplayer::Autoplayer(GameApp& app, int stages, std::ostream& out) : app_(app), target_(stages), out_(out) {
  started_ = wallSeconds();
  lastStage_ = app_.world().prefs().getInt("STAGE", 0);
}

void Autoplayer::report() {
  auto& p = app_.world().prefs();
  int found = 0;
  for (auto& [k, v] : p.all())
    if (k.rfind("QTD", 0) == 0 && k.find('-') != std::string::npos) ++found;
  out_ << "stage " << p.getInt("STAGE", 0) << " coins " << p.getInt("TOTALCOINS", 0) << " animals " << found
       << " elapsed " << (wallSeconds() - started_) << "s\n"
       << std::flush;
}

bool Autoplayer::tick() {
  std::optional<Press> press = next();
  if (played_ >= target_) return false;
  if (press) app_.world().pointerDown(press->at);
  return true;
}

std::optional<Autoplayer::Press> Autoplayer::next() {
  auto& w = app_.world();
  ++frames_;
  int stage = w.prefs().getInt("STAGE", 0);
  if (stage > lastStage_) {
    if (lastStage_ > 0) {
      ++played_;
      report();
    }
    lastStage_ = stage;
  }
  if (played_ >= target_) return std::nullopt;
  if (w.time() < nextPress_) return std::nullopt;
  if (w.services().ads && w.services().ads->view().showing)
    return std::nullopt;  // watching a video to the end
  for (const Plan& plan : kPlans) {
    if (w.sceneName() != plan.scene) continue;
    for (const char* name : plan.buttons) {
      engine::GameObject* o = lookUp(w, name);
      std::string n = name;
      if (!o || (n != "BigEgg" && !looksPressable(w, *o))) continue;
      if (n == "ButtonPlayAd") {
        if (askedForVideo_) continue;  // one video per coins panel
        askedForVideo_ = true;
      }
      if (n == "BigEgg" && !eggReady(w, *o))
        return std::nullopt;  // a player waits for the egg and the hammer
      if (n == "ButtonPlay" || n == "BigEgg") askedForVideo_ = false;
      engine::Vec3 p = o->transform.position();
      if (std::getenv("VANTRY_AUTOPLAY_TRACE"))
        std::fprintf(stderr, "autoplay: %s press %s\n", w.sceneName().c_str(), name);
      // A patient player: quick taps on the egg, a pause before each button.
      nextPress_ = w.time() + (n == "BigEgg" ? 0.05 : 0.6);
      return Press{n, {p.x, p.y}};
    }
  }
  return std::nullopt;
}

int runAutoplay(GameApp& app, int stages, std::ostream& out, Autoplayer* player) {
  Autoplayer local(app, stages, out);
  Autoplayer& ap = player ? *player : local;
  const double step = 1.0 / 60.0;
  // A bound on frames so that a stuck game ends the run instead of hanging it.
  const unsigned long long maxFrames = 60ull * 60 * 10 * static_cast<unsigned long long>(stages + 1);
  unsigned long long n = 0;
  // VANTRY_AUTOPLAY_PACE=F plays F game seconds a wall second (1: a player's pace), so that
  // whatever runs beside the game (a collector stopped and started) meets it mid-play.
  const char* paceText = std::getenv("VANTRY_AUTOPLAY_PACE");
  const double pace = paceText ? std::atof(paceText) : 0;
  const double began = wallSeconds();
  while (ap.tick() && !app.world().quitRequested()) {
    app.world().frame(step);
    if (pace > 0) {
      const double due = began + app.world().time() / pace - wallSeconds();
      if (due > 0) std::this_thread::sleep_for(std::chrono::duration<double>(due));
    }
    if (++n > maxFrames) {
      out << "autoplay: stopped after " << n << " frames with " << ap.stagesPlayed() << " of " << stages
          << " stages played\n";
      app.quit();
      return 1;
    }
  }
  out << "autoplay: " << ap.stagesPlayed() << " stages played\n";
  app.quit();
  return ap.stagesPlayed() >= stages ? 0 : 1;
}

}  // namespace app
