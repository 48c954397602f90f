/*
 * Leaves through whichever scene controller is found once the inherited fade has finished, trying
 * the album first.
 */
#include "game/menu/ButtonBack.h"

#include "game/ads/Videos.h"
#include "game/album/Trovary.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonBack)

void ButtonBack::start() { FindPanelBlack(true); }

void ButtonBack::onPress() { PressTurningGrey(); }

void ButtonBack::FadeComplete() {
  if (auto* album = find("Trovary")) {
    if (auto* trovary = album->getComponent<Trovary>()) {
      if (gameObject().name == "ButtonBack")
        trovary->ExitBack();
      else
        trovary->ExitHome();
    }
    // Finding the album object ends the search, even when it carries no Trovary component.
    return;
  }
  if (auto* scene = find("Videos")) {
    if (auto* videos = scene->getComponent<Videos>()) videos->Exit();
  }
}

}  // namespace game
