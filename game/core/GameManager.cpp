#include "game/core/GameManager.h"

#include <cstdio>

#include "game/ads/AdsController.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(GameManager)

// The maker's addresses come from the build's settings and are empty unless configured.
// NOLINTBEGIN(readability-redundant-string-init)
GameManager::GameManager()
    : linkFacebook(VANTRY_LINK_SOCIAL),
      emailContato(VANTRY_CONTACT_MAIL),
      linkPlayStore(VANTRY_LINK_STORE),
      linkPrivacyPolicy(VANTRY_LINK_PRIVACY),
      gameLink(VANTRY_LINK_STORE) {}
// NOLINTEND(readability-redundant-string-init)

void GameManager::awake() {
  world().keepAcrossScenes(&gameObject());
  settings = PlayerSettings::Stored(prefs());
  settings.Apply(world());
}

void GameManager::update() {
  // The mixer has the last word on the sound (the window's M key changes it there). What it
  // holds at the first frame is the starting point, so a mute from the command line lasts one
  // run; every change after that is the player's and is kept.
  settings = PlayerSettings::Heard(world(), settings.reducedMotion);
  if (!settled_) {
    settled_ = true;
    kept_ = settings;
    return;
  }
  if (settings == kept_) return;
  settings.Store(prefs(), kept_);
  kept_ = settings;
}

std::string GameManager::deviceDate() const {
  platform::LocalTime t;
  if (auto* d = world().services().device) t = d->localTime();
  // Ten characters and the terminator fit in 16. Day 7 of month 3 is padded to begin "07/03/";
  // with no device, the default LocalTime is formatted.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buf;
}

void GameManager::start() {
  auto& p = prefs();
  // DATE_FIRST is written only while the key is absent, so isFirstAccess turns true just in the
  // run that creates it.
  if (!p.has("DATE_FIRST")) {
    p.setString("DATE_FIRST", deviceDate());
    isFirstAccess = true;
  }
  // The device date is used only while dateTimeRealFormatted is still empty.
  if (dateTimeRealFormatted.empty()) p.setString("DATE_LAST", deviceDate());
}

void GameManager::StartScene() {
  // Without an ads controller the scene simply starts with no request.
  if (auto* ads = AdsController::instance()) ads->RequestRewarded();
}

void GameManager::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sentidoBackground);
  ENGINE_FIELD(f, linkFacebook);
  ENGINE_FIELD(f, emailContato);
  ENGINE_FIELD(f, linkPlayStore);
  ENGINE_FIELD(f, subjectEmail);
  ENGINE_FIELD(f, linkPrivacyPolicy);
  ENGINE_FIELD(f, gameStarted);
  ENGINE_FIELD(f, showPanel);
  ENGINE_FIELD(f, showSplash);
  ENGINE_FIELD(f, isFirstAccess);
  ENGINE_FIELD(f, locationUrl);
  ENGINE_FIELD(f, datetimeUrl);
  ENGINE_FIELD(f, gameLink);
  ENGINE_FIELD(f, country);
  ENGINE_FIELD(f, countryCode);
  ENGINE_FIELD(f, countryFormatted);
  ENGINE_FIELD(f, region);
  ENGINE_FIELD(f, regionName);
  ENGINE_FIELD(f, city);
  ENGINE_FIELD(f, serverDatetime);
  ENGINE_FIELD(f, date);
  ENGINE_FIELD(f, dateFormatted);
  ENGINE_FIELD(f, dateTimeRealFormatted);
  ENGINE_FIELD(f, hour);
  ENGINE_FIELD(f, lat);
  ENGINE_FIELD(f, lon);
  ENGINE_FIELD(f, makeZoomCoinOut);
  ENGINE_FIELD(f, makeZoomCoinIn);
  ENGINE_FIELD(f, playingCoin);
  ENGINE_FIELD(f, flyingCoins);
  ENGINE_FIELD(f, makeZoomGemOut);
  ENGINE_FIELD(f, makeZoomGemIn);
  ENGINE_FIELD(f, minVersion);
}

}  // namespace game
