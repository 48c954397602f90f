#pragma once
#include <string>
#include <vector>

#include "game/core/Types.h"
#include "platform/engine/World.h"

namespace game {

// The animal catalogue: draws the animal of one egg (or album slot), works out its
// difficulty and habitat from its name, paints its picture and plays its voice.
class Animal : public engine::Component {
 public:
  void awake() override;
  void describe(engine::Fields& f) override;

  void InitializeVariables();

  // One operation in three forms; missing arguments are "".
  std::string ChooseAnimal(const std::string& nameAnimal);
  std::string ChooseAnimal(const std::string& typesBackground, const std::string& nameList);
  std::string ChooseAnimal(const std::string& typesBackground, const std::string& nameList,
                           const std::string& nameAnimal);

  std::vector<std::string>& CreateListAnimalsFull(const std::string& nameList = "");
  std::vector<std::string>& CreateListAnimalsUser();

  // "dragon_fly-0001-GW" gives "GW"; a name without hyphens comes back whole.
  static std::string GetAnimalTypes(const std::string& name);
  // "COMUNS", "MEDIOS", "RAROS", "ESPECIAIS", or "" for a name in no list.
  std::string DifficultAnimal();
  void TypeAnimal();
  engine::Routine RenderAnimal();
  void PlayVoice();
  void StopVoice();
  bool EhEspecial() const;

  // The two draws of ChooseAnimal, as pure steps so the thresholds can be checked exactly.
  // A uniform r in [0, 1]: at most 0.5 "C", at most 0.8 "M", else "R".
  static std::string ListForDraw(float r);
  // Each animal of `listFull` once per background code among its own codes; all when empty.
  static std::vector<std::string> Candidates(const std::vector<std::string>& listFull,
                                             const std::string& typesBackground);
  // The habitat of one code letter; false for a letter outside the table.
  static bool TypeEggForCode(char code, TypeEgg& out);

  std::string animalChoosed;
  engine::SpriteRenderer* spRenderer = nullptr;
  Eggs difficultEgg = Eggs::common;
  std::string typesAnimal;
  TypeEgg typeEgg = TypeEgg::Grass;
  std::vector<std::string> listCommon, listMiddle, listRare, listSpecial;
  std::vector<std::string> listFull;
  std::vector<std::string> listAnimalsUser;
  float timeEffect = 1.8f;
  // The row position of a small creature copy, set by the stage controller.
  int numEgg = 0;

 private:
  static void AddToList(std::vector<std::string>& listType, const std::vector<std::string>& list);
  bool listsCreated_ = false;
};

}  // namespace game
