#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// A pop-up panel whose buttons (PanelButton) name what they do; the panel acts on the name.
class ActionPanel : public engine::Component {
 public:
  virtual void Act(const std::string& action) = 0;
  // The panel `name` of this scene, made from `path` the first time, shown; null when it cannot be made.
  static engine::GameObject* Show(engine::World& world, const std::string& name, const std::string& path);
};

// A button of an ActionPanel: hands its action to the nearest panel it belongs to.
class PanelButton : public engine::Component {
 public:
  void describe(engine::Fields& f) override;
  void onPress() override;
  std::string action;
};

// Asks before the game quits: the back key on the menu opens it.
class PanelQuit : public ActionPanel {
 public:
  static constexpr const char* kTemplate = "Prefabs/Splash/PanelQuit";
  static PanelQuit* Open(engine::World& world);
  bool onBack() override;
  // "yes" quits, "no" closes the question.
  void Act(const std::string& action) override;
};

}  // namespace game
