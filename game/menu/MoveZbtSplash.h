#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class Shake;
class Splash;
class Zibbet;

// The numbered creature of the menu: walks along the ground by day (flies across the sky at
// night) between "ZibStart" and "ZibTarget", pausing and turning round at each end.
class MoveZbtSplash : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  float velocity = 0;
  float hourWait = 0;
  float timeWait = 0;
  bool moveLeft = true;
  Shake* shakeClass = nullptr;
  Zibbet* zbtClass = nullptr;
  Splash* splashClass = nullptr;
  std::string listNotZbts = "21,41,60,109,120,129,163,183,194";
  engine::GameObject* zibStart = nullptr;
  engine::GameObject* zibTarget = nullptr;
  int numZbtNight = 42;

 private:
  void ChooseCreature();
  void StartPause();
};

}  // namespace game
