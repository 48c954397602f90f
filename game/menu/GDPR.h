#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

class Splash;

// The consent panel: asks once whether data may be collected, stores the answer under "GDPR",
// starts analytics and the cloud database with it, and gives the menu back when closed.
class GDPR : public engine::Component {
 public:
  // The stored answers.
  static constexpr const char* kAnswerYes = "0";
  static constexpr const char* kAnswerNo = "1";
  static bool IsAnswer(const std::string& stored) { return stored == kAnswerYes || stored == kAnswerNo; }
  // Collection of any kind (analytics, the player's records, the location lookup) needs a yes;
  // before any answer, and after a no or a withdrawal, nothing is collected.
  static bool Agreed(const platform::Preferences& prefs) { return prefs.getString("GDPR") == kAnswerYes; }
  // Records an answer, from the panel or from the settings, and starts the services with it: a
  // no switches collection off at once.
  static void Answer(engine::World& world, bool yes);

  void awake() override;
  void describe(engine::Fields& f) override;

  void StartVariables();
  void ShowPanel();
  // "Yes" records consent; any other text records a refusal.
  void ShowPanelYesNo(const std::string& button);
  void ClosePanelGDPR();

  engine::GameObject* textGDPR = nullptr;
  engine::GameObject* textGDPRYes = nullptr;
  engine::GameObject* textGDPRNo = nullptr;
  engine::GameObject* buttonGDPRYes = nullptr;
  engine::GameObject* buttonGDPRNo = nullptr;
  engine::GameObject* buttonGDPRClose = nullptr;
  engine::GameObject* canvasGDPR = nullptr;
  engine::GameObject* buttonPlay = nullptr;
  engine::GameObject* buttonTrovary = nullptr;
  engine::GameObject* buttonPolicy = nullptr;
  engine::GameObject* buttonFacebook = nullptr;
  engine::GameObject* buttonMail = nullptr;
  bool started = false;
  Splash* splashClass = nullptr;
};

}  // namespace game
