#pragma once
#include "game/stage/DigitCounter.h"
#include "platform/engine/World.h"

namespace game {

class Animal;
class Led;
class Pagina;
class Trovary;

// One album slot's detail view: a press on a found animal enlarges it to the middle with its name
// plate and reveal count, a second press plays its voice while it swings, a third shrinks it back.
class Detail : public engine::Component {
 public:
  void awake() override;
  void fixedUpdate() override;
  void onPress() override;
  bool onBack() override;
  void describe(engine::Fields& f) override;

  void LimpaNumeros();
  void AtualizaContadorCount();

  bool maximize = false;
  bool maximized = false;
  bool maximizing = false;
  bool minimize = false;
  bool shake = false;
  bool movendoEsquerda = true;
  bool alreadySpeaked = false;
  bool speaking = false;
  bool btLeftEnabled = false;
  bool btRightEnabled = false;
  float velocidadeZoom = 0.01f;
  float velocidadeShake = 0.2f;
  float angle = 0;
  float tempoVoice = 0;
  float horaVoice = 0;
  float scaleMax = 0;
  float sizeXOriginal = 0, sizeYOriginal = 0, posXOriginal = 0, posYOriginal = 0;
  int numZibbet = 0;
  engine::GameObject* buttonLeft = nullptr;
  engine::GameObject* buttonRight = nullptr;
  engine::GameObject* buttonBack = nullptr;
  engine::GameObject* buttonHome = nullptr;
  engine::GameObject* led = nullptr;
  Led* ledClass = nullptr;
  engine::GameObject* nomeZibbet = nullptr;
  DigitCounter contNumbers;  // "ContNumber1" to "ContNumber4": how often it was revealed
  Pagina* paginaClass = nullptr;
  Trovary* trovaryClass = nullptr;
  Animal* animalClass = nullptr;
  engine::GameObject* star = nullptr;

 private:
  void Open();
  void Speak();
  void Grow();
  void Swing();
  void Shrink();
  void FinishShrink();
  // Moves every other slot of the page out of sight (+1) or back (-1).
  void MoveOtherSlots(float direction);
  bool Golden() const;

  float sizeZOriginal_ = 1;
};

}  // namespace game
