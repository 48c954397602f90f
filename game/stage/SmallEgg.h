#pragma once
#include <string>

#include "game/core/Types.h"
#include "game/stage/EggPictures.h"
#include "platform/engine/World.h"

namespace game {

class Animal;

// One egg of the row: holds a hidden creature that fixes its habitat picture, its hits and
// its coins; shakes now and then, and fast while it is the egg being played.
class SmallEgg : public engine::Component {
 public:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void ChooseAnimal(const std::string& typesBackground, const std::string& nameList);
  void SetImageEgg();
  void SetClicksCoinsEgg();
  game::TypeEgg TypeEgg() const { return typeEgg; }
  void TypeEgg(game::TypeEgg value);
  Eggs DifficultEgg() const { return difficultEgg; }
  void DifficultEgg(Eggs value);
  void CreateParticlesStarsDifficulty();
  void DestroyParticle();
  void ResetMovement();
  void ShakeEgg();
  void ShakeFast();
  // The picture of a habitat among the egg's seven; Grass's for a value outside them.
  const std::string& ImageFor(game::TypeEgg type) const;

  Animal* animalClass = nullptr;
  engine::SpriteRenderer* spRenderer = nullptr;
  std::string animalChoosed;
  Eggs difficultEgg = Eggs::common;
  game::TypeEgg typeEgg = game::TypeEgg::Grass;
  int qtdeClicksOpen = 10;
  int qtdeCoins = 1;
  bool opened = false;
  bool shakeSelected = false;
  bool movingLeft = true;
  float angle = 0;
  float velocity = 1.5f;
  float qtdMovs = 0;
  float hourStart = 0;
  float timeToMove = 0;
  engine::GameObject* particlesDifObject = nullptr;
  engine::GameObject* animalSmall = nullptr;
  engine::GameObject* zibbetSmall = nullptr;
  EggPictures pictures;

 private:
  bool InRow() const;
  void Step(float step, bool countZero);
};

// Makes the rare-egg sparkle on `egg`; its children grow by `childScale` when not 1.
engine::GameObject* CreateDifficultySparkle(engine::GameObject& egg, float childScale);

}  // namespace game
