#pragma once
// game/core: the game manager that lives for the whole run, the loading scene, the shared enums.
#include <string>

#include "game/core/PlayerSettings.h"
#include "platform/engine/World.h"

namespace game {

// Lives for the whole run: cross-scene state, the game's fixed settings, and the
// routine every scene runs when it starts.
class GameManager : public engine::Component {
 public:
  static GameManager* instance() { return engine::instanceOf<GameManager>(); }

  GameManager();
  void awake() override;
  void start() override;
  // Keeps the player's settings: a change made anywhere (the settings panel, the window's M key)
  // is stored in the frame after it.
  void update() override;
  void describe(engine::Fields& f) override;

  // Asks for a rewarded video; called by the main component of every scene at its start.
  void StartScene();

  float sentidoBackground = -1;
  // The maker's addresses come from the build (cmake/Links.cmake); an empty one opens nothing,
  // and an empty policy address opens the policy installed with the game.
  std::string linkFacebook;
  std::string emailContato;
  std::string linkPlayStore;
  std::string subjectEmail = "Quorble Vantry - Contact";
  std::string linkPrivacyPolicy;
  bool gameStarted = false;
  bool showPanel = false;
  bool showSplash = false;
  bool isFirstAccess = false;
  std::string locationUrl = "http://127.0.0.1:8787/json";
  std::string datetimeUrl = "http://127.0.0.1:8787/qel_ws.php";
  std::string gameLink;
  std::string country, countryCode, countryFormatted, region, regionName, city;
  std::string serverDatetime, date, dateFormatted, dateTimeRealFormatted, hour;
  std::string lat, lon;
  bool makeZoomCoinOut = false, makeZoomCoinIn = false;
  bool playingCoin = false;
  bool flyingCoins = false;
  bool makeZoomGemOut = false, makeZoomGemIn = false;
  int minVersion = 1;
  // The player's settings as they stand; the settings panel changes them here.
  PlayerSettings settings;

  // Today's device date as "dd/MM/yyyy".
  std::string deviceDate() const;

 private:
  PlayerSettings kept_;  // what the store holds, as far as this run has seen
  bool settled_ = false;
};

}  // namespace game
