#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class GDPR;

// The menu: breathing title and play button, birds, tree and wall animals, the consent check,
// and the menu's counters.
class Splash : public engine::Component {
 public:
  static constexpr int kWallAnimals = 5;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;
  // The back key on the menu asks before the game quits.
  bool onBack() override;

  // Starts the birds, the tree animal and the wall animal once; later calls do nothing.
  void StartAnimations();
  // Play position of the menu music in seconds.
  float HoraMusic() const;
  // Adds the time spent on the menu to "TOTALTIMESPLASH".
  void UpdateTimePlaying();
  // Day or night backdrop by the device's clock.
  void ChooseBackground();
  // Saves the player's records; a failure is ignored.
  void SaveFirebase();
  void CheckGDPR();

  engine::Routine CheckGDPRWait();
  engine::Routine CreateBirds();
  engine::Routine MoveAnimalTree();
  engine::Routine MoveAnimalWall();
  // Makes one bird of the template at each point and sends it off; returns the last one.
  engine::GameObject* InstantiateBird(const engine::Vec2* points, int count);
  // The next wall animal, 1 to 5: never the same one twice in a row.
  int DrawWallAnimal();

  engine::GameObject* titulo = nullptr;
  engine::GameObject* buttonPlay = nullptr;
  engine::GameObject* gdpr = nullptr;
  GDPR* gdprClass = nullptr;
  engine::AudioSource* som = nullptr;
  float velocidadeTituloBotao = 0.0003f;
  float scaleMaxTituloBotao = 0.54f;
  float scaleMinTituloBotao = 0.48f;
  bool maximize = true;
  float posYBackgroundDay = -0.26f;
  bool isDay = true;
  bool panelNewVersionVisible = false;
  bool animationsPlaying = false;
  std::string backgroundDay, backgroundNight;
  std::string monkeyImage, parrotImage;
  std::string lionImage, deerImage, alligatorImage, elephantImage, hippoImage;
  engine::GameObject* animalTree = nullptr;
  engine::GameObject* animalWall = nullptr;
  engine::ParticleSystem* particlesLeafs = nullptr;
  float hourStartScreen = 0;
  float hourFinishScreen = 0;

  // The last wall animal drawn (1 to 5); it starts as the hippo so that the first one never is.
  int lastWallAnimal = kWallAnimals;

 private:
  void PulseTitle();
  // Moves `object` towards `target` every 0.01 s by at most `step` until it is there.
  engine::Routine Approach(engine::GameObject* object, engine::Vec3 target, float step);
};

}  // namespace game
