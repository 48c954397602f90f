#pragma once
#include "platform/engine/World.h"

namespace game {

class PanelNewVersion;

// The new-version panel's close button.
class ButtonCloseNewVersion : public engine::Component {
 public:
  void onPress() override;
  void describe(engine::Fields& f) override;

  PanelNewVersion* panelNewVersionClass = nullptr;
};

}  // namespace game
