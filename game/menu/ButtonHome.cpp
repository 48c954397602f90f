/*
 * Fades to black on a press and then leaves through the controller of the scene it is in: Trovary
 * if that object is found, otherwise BigEgg.
 */
#include "game/menu/ButtonHome.h"

#include "game/album/Trovary.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonHome)

void ButtonHome::describe(engine::Fields& f) {
  describeFade(f);
  ENGINE_FIELD(f, bigEgg);
}

void ButtonHome::awake() {
  FindPanelBlack(true);
  if (!bigEgg) bigEgg = find("BigEgg");
}

void ButtonHome::onPress() { PressTurningGrey(); }

void ButtonHome::FadeComplete() {
  if (auto* album = find("Trovary")) {
    if (auto* trovary = album->getComponent<Trovary>()) trovary->ExitHome();
    // Finding the album object settles the choice, so BigEgg is not tried after it.
    return;
  }
  if (auto* egg = engine::componentOf<BigEgg>(bigEgg)) egg->ExitHome();
}

}  // namespace game
