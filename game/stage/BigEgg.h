#pragma once
#include <string>
#include <vector>

#include "game/core/Types.h"
#include "game/stage/EggPictures.h"
#include "platform/engine/World.h"

namespace game {

class Animal;
class Background;
class CameraScript;
class GameCoins;
class ItemBreaker;
class Leaves;
class Nomes;
class PanelCoinsGameplay;
class ProgressBar;
class ReloadStage;
class SmallEgg;
class StageNumbers;
class WarningItemBreaker;

// The stage controller of the play scene: sets up a stage of ten eggs, drives the big egg
// through tapping, cracking, opening and reveal, picks the next egg and shows the stage panel.
class BigEgg : public engine::Component {
 public:
  static constexpr int kMaxStageShown = 9999;

  // ---- lifecycle (BigEgg.cpp) ----
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onPress() override;
  void describe(engine::Fields& f) override;

  int NumeroFaseReal() const { return numeroFaseReal; }
  // Writing a stage stores it under "NumeroFaseReal"; writing 0 deletes the key.
  void NumeroFaseReal(int value);
  bool PanelVisible() const;
  void ExitHome();
  void CreateHammer();
  void IncreaseVelocity(bool showText);
  void IncreaseStageNumber(int newValue);
  // The stage after `stage`: 9999 is the last stage and is followed by itself. A larger stored
  // value (an altered store) goes on, saturating at the largest stage the store can hold.
  static int NextStage(int stage);

  // ---- tapping and cracking (BigEggTapping.cpp) ----
  void CheckEggClick();
  void MovimentaEgg();
  void MovimentaEggJump();
  void ChangeEggImage();
  void OcultaRachados();
  void ShowStar(bool show);
  void ShowStarRandom();
  void ShowStars(bool enable);
  void PositionStars();
  void ActiveAllStars(bool active);
  void PlaySound(int index);
  void PlaySound(int index, float position);
  // The hit at which crack overlay k (1 to 5) of a non-golden egg appears.
  static int CrackThreshold(int qtdeClicksOpen, int k);

  // ---- the egg row (BigEggRow.cpp) ----
  void ChooseAllAnimals();
  // Picks the next egg; false when no unopened egg is left.
  bool ChooseEggOpen(const std::string& type = "", engine::GameObject* egg = nullptr,
                     engine::GameObject* eggNot = nullptr);
  bool ChooseEggOpen(engine::GameObject* egg) { return ChooseEggOpen("", egg, nullptr); }
  bool ChooseEggOpen(const std::string& type, engine::GameObject* egg) {
    return ChooseEggOpen(type, egg, nullptr);
  }
  // The rule of the stage for the next egg: "Egg09" sixth on stage 1, never earlier.
  bool ChooseNextEgg();
  void InactiveSmallEggs();
  void RemoveSmallEggs();
  void CreateParticlesStarsDifficulty();
  void DestroyParticle();
  // The list letter of an egg of stage 1 by its number (1 to 10); "" elsewhere.
  static std::string Stage1ListLetter(int eggNumber);

  // ---- golden and bonus stages (BigEggGolden.cpp) ----
  void DefineLayoutFaseGolden();
  void SetImageEgg();
  void MovimentaGoldenEgg();
  void MovimentaGoldenEgg1();
  void MovimentaGoldenEgg2();
  void UpdateQtdeClicksGoldenStages();
  void GoldenHit();
  // Records the golden creature and raises "STAGE" when the golden egg bursts.
  void OpenGoldenEgg();
  static bool IsBonusCount(int numVideo);
  // Where the golden countdown starts: 100 on a bonus stage, else the stage number.
  int GoldenCountdownStart() const { return stageBonus ? 100 : numeroFase; }
  // The golden egg has taken its last hit: the leaf shower is over.
  bool GoldenCountReached() const { return qtdeClicks >= GoldenCountdownStart(); }
  // The creature of a bonus egg that is not golden, drawn from the list its video count earns.
  void ChooseBonusAnimal();
  // The list letter of a non-golden bonus egg: more videos, rarer creatures.
  static std::string BonusListLetter(int numVideo);

  // ---- layout, background and music (BigEggLayout.cpp) ----
  std::string GetBackgroundName();
  void DimensionaTela();
  void UpdateFactorY();
  void PlayMusic();
  void EnableObjectCollectors(bool enable);
  static int MusicIndex(int numBackground);

  // ---- counters and labels (BigEggCounters.cpp) ----
  void RefreshLevelCounter();
  void RefreshCoinsCounter();
  void RefreshLabelClicks(bool show);
  void PosicionaContadorClicks(int n);
  void AtualizaContadorClicks(int n);
  void OcultaStageNumbers();
  // x offsets from the screen centre of the four stage digits for a number of `digits` digits.
  static std::vector<float> StageDigitOffsets(int digits);

  // ---- opening and reveal (BigEggReveal.cpp) ----
  void OpenEgg();
  // A tap while the egg is open: reveals the silhouette, or clears the reveal and moves on.
  void RevealTap();
  engine::Routine ShowZbt();
  void TurnZibbetBlack(bool turnBlack);
  void BringZibbetToFront(bool bringFront);
  void ShowAnimalEffect(const std::string& name, bool special);
  void CreateCoins(int qtdCoins, engine::GameObject* origin);
  void CreateCoins(int qtdCoins, engine::GameObject* origin, int qtdGems, engine::GameObject* originGem);
  void GameCoinsBringToFront();
  void CreateSmallAnimal(int numberEgg, const std::string& nameAnimal, int numberPok);
  engine::Routine RenderTiledZibbetSmall(engine::GameObject* copy, std::string nameAnimal);
  // The reveal's records of a creature (name, counters, the saved row or the bonus keys).
  void RecordReveal(const std::string& name);
  void UpdateTimePlaying();

  // ---- stage panel and the next egg (BigEggPanel.cpp) ----
  void ShowPanelStage(bool show, bool backing);
  void PlayClick();
  void MakeZoomButtonTrovary();
  void NextEgg();
  // The end of a stage: the coins panel when it paid coins and a video is loaded, else the stage panel.
  void FinishStage();

  // ---- stage state ----
  int numeroFase = 1;
  int numeroFaseReal = 0;
  bool faseGolden = false;
  bool stageBonus = false;
  int numVideo = 0;
  float qtdeEggs = 10;
  int eggsOpened = 0;
  int numEggOpening = 1;
  int qtdeFasesVote = 10;
  bool hasVideo = false;
  bool hasGameplaySaves = false;
  bool restart = false;
  bool showPanelBlack = true;
  float tempoPanelFase = 1.5f;
  bool maximizeButtonPlay = false, maximizeButtonTrovary = false;
  float scaleMaxBtPlay = 0.69f, scaleMinBtPlay = 0.65f;
  float scaleMaxBtTrovary = 0.356f, scaleMinBtTrovary = 0.344f;
  float velocidadeZoomButton = 0.0001f;
  float hourStartScreen = 0, hourFinishScreen = 0;
  bool velocityDouble = false;
  bool hammerVisible = false;
  float colliderSizeDefault = 0;
  bool versionWithCoins = true;
  bool testando = false;

  // ---- tapping ----
  int qtdeClicks = 0;
  int qtdeClicksOpen = 15;
  int qtdeClicksStage1 = 6;
  int power = 1;
  int numMovimento = -1;
  float angle = 0;
  float velocidade = 4, velocidadePadrao = 4;
  bool movendoEsquerda = true;
  float qtdeMovs = 0;
  bool moveEgg = false;
  bool jump = false, jumping = false;
  bool clickMouseButton = false;
  float horaOpenEgg = 0;
  float factorY = 0.5f;
  float horaStar = 0;
  float tempoStar = 2, tempoStarGolden = 1;

  // ---- golden ----
  float qtdeClicksGoldenTotal = 0;
  float qtdeClicksGoldenEtapa1 = 0, qtdeClicksGoldenEtapa2 = 0, qtdeClicksGoldenEtapa3 = 0,
        qtdeClicksGoldenEtapa4 = 0, qtdeClicksGoldenEtapa5 = 0;
  float etapaFolhas = 1;
  Eggs difficultEgg = Eggs::common;
  int qtdGemsEgg = 0;

  // ---- layout ----
  int qtdBackgrounds = 32;
  std::string typesBackground;
  float posYZibbet = 0, posYNomeZibbet = -2.35f;
  float qtdeCoinsTotal = 0;

  // ---- opening and reveal ----
  bool abrir = false;
  bool isBlack = true;
  float horaEfeito = 0;
  float tempoBlack = 1;
  bool openingZbt = false;
  engine::GameObject* smallEgg = nullptr;
  engine::GameObject* eggAux = nullptr;
  int qtdeCoinsEgg = 1;
  TypeEgg typeEgg = TypeEgg::Grass;
  float angleEffect = 0, velEffect = 0.05f;
  engine::GameObject* particlesDifObject = nullptr;

  // ---- pictures set in the scene ----
  std::string imageEgg;
  std::string commonEgg, goldenEgg, imageCommon;
  EggPictures pictures;  // by habitat
  engine::GameObject* buttons = nullptr;
  engine::GameObject* gameGems = nullptr;
  engine::GameObject* coinNumber5 = nullptr;

  // ---- references found when created ----
  engine::GameObject* animal = nullptr;
  Animal* animalClass = nullptr;
  CameraScript* cameraClass = nullptr;
  engine::GameObject* panelBlack = nullptr;
  std::vector<engine::AudioSource*> musics;
  std::vector<engine::AudioSource*> sons;
  engine::SpriteRenderer* spRenderer = nullptr;
  engine::GameObject* effect = nullptr;
  engine::GameObject* background = nullptr;
  Background* backgroundClass = nullptr;
  engine::GameObject* animalPai = nullptr;
  engine::GameObject* progressBar = nullptr;
  engine::GameObject* circleClickEgg = nullptr;
  engine::GameObject* itemBreaker = nullptr;
  ItemBreaker* itemBreakerClass = nullptr;
  engine::GameObject* warningItemBreaker = nullptr;
  WarningItemBreaker* warningItemBreakerClass = nullptr;
  std::vector<engine::GameObject*> smallEggs;
  engine::GameObject *rachado1 = nullptr, *rachado2 = nullptr, *rachado3 = nullptr, *rachado4 = nullptr,
                     *rachado5 = nullptr;
  engine::GameObject *rachadoG1 = nullptr, *rachadoG2 = nullptr, *rachadoG3 = nullptr, *rachadoG4 = nullptr,
                     *rachadoG5 = nullptr;
  StageNumbers *stageNumber1 = nullptr, *stageNumber2 = nullptr, *stageNumber3 = nullptr,
               *stageNumber4 = nullptr;
  StageNumbers *levelNumber1 = nullptr, *levelNumber2 = nullptr, *levelNumber3 = nullptr,
               *levelNumber4 = nullptr;
  StageNumbers *coinNumber1 = nullptr, *coinNumber2 = nullptr, *coinNumber3 = nullptr, *coinNumber4 = nullptr;
  engine::GameObject *buttonPlay = nullptr, *buttonTrovary = nullptr, *buttonVote = nullptr,
                     *buttonHome = nullptr;
  engine::GameObject* panel = nullptr;
  engine::GameObject* nameAnimal = nullptr;
  Nomes* namesClass = nullptr;
  engine::GameObject* gameLevels = nullptr;
  engine::GameObject* gameCoins = nullptr;
  GameCoins* gameCoinsClass = nullptr;
  engine::GameObject *egg01 = nullptr, *egg02 = nullptr, *egg03 = nullptr, *egg04 = nullptr, *egg05 = nullptr,
                     *egg06 = nullptr, *egg07 = nullptr, *egg08 = nullptr, *egg09 = nullptr, *egg10 = nullptr;
  SmallEgg *egg01Class = nullptr, *egg02Class = nullptr, *egg03Class = nullptr, *egg04Class = nullptr,
           *egg05Class = nullptr, *egg06Class = nullptr, *egg07Class = nullptr, *egg08Class = nullptr,
           *egg09Class = nullptr, *egg10Class = nullptr;
  ReloadStage* reloadStageClass = nullptr;
  engine::GameObject *star1 = nullptr, *star2 = nullptr, *star3 = nullptr, *star4 = nullptr, *star5 = nullptr,
                     *star6 = nullptr;
  Leaves* leavesClass = nullptr;
  engine::GameObject *menuZbk = nullptr, *menuZbkSmall = nullptr;
  ProgressBar* progressBarClass = nullptr;
  engine::GameObject* numberClicksEgg = nullptr;
  StageNumbers *numberClicksEgg1 = nullptr, *numberClicksEgg2 = nullptr;
  engine::GameObject *collectorTop = nullptr, *collectorLeft = nullptr, *collectorRight = nullptr;
  PanelCoinsGameplay* panelCoinsGameplayClass = nullptr;

 private:
  void FindReferences();
  // Sends the stored counters to analytics; a failure to start the report is logged and ignored.
  void ReportCounters();
  engine::Routine DoubleVelocity(bool showText);
  void FadeInTick();
  void PanelTick();
  void PlayTick();
  float CenterX() const;
  void SetY(engine::GameObject* o, float y);
  void SetX(engine::GameObject* o, float x);
  void SetLayer(engine::GameObject* o, const std::string& layer);
  void StageDigitsLayout(int n);
  // "Egg01" ... "Egg10" and their SmallEgg, as lists.
  std::vector<engine::GameObject**> RowEggs();
  std::vector<SmallEgg**> RowEggClasses();
  void AddInt(const std::string& key, int delta);
  float Clock() const { return static_cast<float>(time()); }
  std::vector<engine::GameObject*> Stars() const;
  std::vector<engine::GameObject*> Cracks() const;
  std::vector<engine::GameObject*> GoldenCracks() const;
  bool startedOnPanel_ = false;
  engine::Vec2 normalScale_{1, 1};
  engine::CircleCollider2D* pressArea_ = nullptr;
  engine::Rigidbody2D* body_ = nullptr;
};

}  // namespace game
