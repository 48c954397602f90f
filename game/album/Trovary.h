#pragma once
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace game {

class Animal;
class Pagina;
class StageNumbers;

// The collection album: sixteen slots a page over the whole catalogue, the found counter, and
// the way back to where the player came from.
class Trovary : public engine::Component {
 public:
  static constexpr int kSlotsPerPage = 16;
  // Name plates of the album: this number plus the animal's place in the album (from 1).
  static constexpr int kAlbumPlates = 1000;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  void SelecionaPagina();
  void ExitBack();
  void ExitHome();
  void HideCountTotal(bool value);
  int GetNumeroPagina() const;
  int CalcUniqueZbt() const;
  void ChooseBackground();
  void MakeFadeIn();
  void ActiveStar(engine::GameObject* star, bool activeStar);
  void UpdateTimePlaying();

  int maxPagina = 0;
  int qtdCharacters = 0;
  std::vector<std::string> listAnimalsFull;
  std::vector<std::string> listAnimalsUser;
  Animal* animalClass = nullptr;
  Pagina* paginaClass = nullptr;
  engine::GameObject* buttonLeft = nullptr;
  engine::GameObject* buttonRight = nullptr;
  engine::GameObject* buttonBack = nullptr;
  engine::GameObject* buttonHome = nullptr;
  engine::GameObject* panelBlack = nullptr;
  bool showPanelBlack = true;
  std::vector<engine::GameObject*> stars;
  StageNumbers* contTotal1Class = nullptr;
  StageNumbers* contTotal2Class = nullptr;
  StageNumbers* contTotal3Class = nullptr;
  engine::GameObject* countTotal = nullptr;
  std::string backgroundDay;
  std::string backgroundNight;
  float hourStartScreen = 0;
  float hourFinishScreen = 0;

 private:
  bool IsFound(const std::string& name) const;
  bool AnyDetailOpen() const;
};

}  // namespace game
