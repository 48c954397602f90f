/*
 * Opens an outside link picked by the object's name, with the targets taken from GameManager. A
 * press counts only while the button is fully opaque and the new-version panel is not on screen.
 * Two of the links also add to a counter in the preferences.
 */
#include "game/menu/ButtonLinks.h"

#include "game/core/GameManager.h"
#include "game/menu/ButtonColors.h"
#include "game/menu/OutsideLinks.h"
#include "game/menu/Splash.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(ButtonLinks)

void ButtonLinks::describe(engine::Fields& f) {
  ENGINE_FIELD(f, splashClass);
  ENGINE_FIELD(f, som);
}

void ButtonLinks::awake() {
  if (!som) som = getComponent<engine::AudioSource>();
}

void ButtonLinks::onPress() {
  if (OwnColor(&gameObject()).a != 1.0f) return;
  if (splashClass && splashClass->panelNewVersionVisible) return;
  PlayIfPresent(som);
  auto* gm = GameManager::instance();
  if (!gm) return;
  const std::string& name = gameObject().name;
  if (name == "ButtonFacebook") {
    OpenOutsideLink(world(), gm->linkFacebook);
  } else if (name == "ButtonMail") {
    // No address configured: no mail to nobody.
    OpenOutsideLink(world(), gm->emailContato.empty()
                                 ? std::string()
                                 : MailLink(world(), gm->emailContato, gm->subjectEmail));
  } else if (name == "ButtonPolicy") {
    OpenOutsideLink(world(), PrivacyPolicyLink(world(), *gm));
    // Counted whether or not the link opened, unlike the new-version click below, which counts
    // only when OpenOutsideLink reports success.
    prefs().addInt("PRIVACYPOLICY", 1);
  } else if (name == "ButtonNewVersion") {
    if (!gm->gameLink.empty() && OpenOutsideLink(world(), gm->gameLink))
      prefs().addInt("CLICKSNEWVERSION", 1);
  }
}

}  // namespace game
