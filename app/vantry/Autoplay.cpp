#include "app/vantry/Autoplay.h"

#include <chrono>
#include <iostream>

#include "app/vantry/GameApp.h"

namespace app {

namespace {
double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a player presses, most urgent first, by scene.
const char* const kButtons[] = {"ButtonCloseVideo", "ButtonYes", "ButtonOk", "ButtonVideoGameplay", "ButtonClose",
                                "ButtonPlay", "ButtonPlayVideo", "BigEgg"};
}  // namespace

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
  if (played_ >= target_) return false;
  if (--cooldown_ > 0) return true;
  cooldown_ = 6;
  if (w.sceneName() == "Splash" || w.sceneName() == "Trovary" || w.sceneName() == "Videos") {
    for (const char* b : {"ButtonYes", "ButtonOk", "ButtonPlay", "ButtonBack", "ButtonHome"}) {
      if (auto* o = w.find(b)) {
        auto p = o->transform.position();
        w.pointerDown({p.x, p.y});
        return true;
      }
    }
    return true;
  }
  for (const char* b : kButtons) {
    if (auto* o = w.find(b)) {
      auto p = o->transform.position();
      if (p.x < -20 || p.x > 20) continue;  // parked off screen
      w.pointerDown({p.x, p.y});
      return true;
    }
  }
  return true;
}

int runAutoplay(GameApp& app, int stages, std::ostream& out, Autoplayer* player) {
  Autoplayer local(app, stages, out);
  Autoplayer& ap = player ? *player : local;
  const double step = 1.0 / 60.0;
  // A bound on frames so that a stuck game ends the run instead of hanging it.
  const unsigned long long maxFrames = 60ull * 60 * 10 * static_cast<unsigned long long>(stages + 1);
  unsigned long long n = 0;
  while (ap.tick() && !app.world().quitRequested()) {
    app.world().frame(step);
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
