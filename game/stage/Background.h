#pragma once
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace game {

class BigEgg;
class CameraScript;

// The stage background: a numbered picture whose name carries its habitat codes, drifting
// slowly between two edge triggers; the day or night backdrop behind the stage panel.
class Background : public engine::Component {
 public:
  static constexpr int kBackgrounds = 33;

  void start() override;
  void update() override;
  void describe(engine::Fields& f) override;

  void ChooseBackground(std::string name);
  void ChooseBackgroundDefault();
  const std::vector<std::string>& ListNames();
  // "000007-AGLD" for background 7; "" for a number outside the list.
  std::string NameOf(int number);

  engine::SpriteRenderer* spRenderer = nullptr;
  CameraScript* cameraClass = nullptr;
  engine::GameObject* bigEgg = nullptr;
  BigEgg* bigEggClass = nullptr;
  std::vector<std::string> listNames;
  std::string nameBackground;
  int numBackground = 0;
  float velocidadeTela = 0.001f;
  std::string backgroundDay;
  std::string backgroundNight;

 private:
  void InitializeReferences();
  bool initialized_ = false;
};

}  // namespace game
