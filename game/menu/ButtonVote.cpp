/*
 * Opens the store link from GameManager and counts the press, even when there is no GameManager to
 * supply the link.
 */
#include "game/menu/ButtonVote.h"

#include "game/core/GameManager.h"
#include "game/menu/OutsideLinks.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonVote)

void ButtonVote::onPress() {
  if (auto* gm = GameManager::instance()) OpenOutsideLink(world(), gm->linkPlayStore);
  prefs().addInt("QTDVOTE", 1);
}

}  // namespace game
