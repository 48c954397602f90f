#include "game/core/GameManager.h"

#include <cstdio>

#include "game/ads/AdsController.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(GameManager)

GameManager::GameManager()
    : linkFacebook(VANTRY_LINK_SOCIAL),
      emailContato(VANTRY_CONTACT_MAIL),
      linkPlayStore(VANTRY_LINK_STORE),
      linkPrivacyPolicy(VANTRY_LINK_PRIVACY),
      gameLink(VANTRY_LINK_STORE) {}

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
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buf;
}

void GameManager::start() {
  auto& p = prefs();
  if (!p.has("DATE_FIRST")) {
    p.setString("DATE_FIRST", deviceDate());
    isFirstAccess = true;
  }
  if (dateTimeRealFormatted.empty()) p.setString("DATE_LAST", deviceDate());
}

void GameManager::StartScene() {
  if (auto* ads = AdsController::instance()) ads->RequestRewarded();
}

void GameManager::describe(engine::Fields& f) {
  f.field("sentidoBackground", sentidoBackground);
  f.field("linkFacebook", linkFacebook);
  f.field("emailContato", emailContato);
  f.field("linkPlayStore", linkPlayStore);
  f.field("subjectEmail", subjectEmail);
  f.field("linkPrivacyPolicy", linkPrivacyPolicy);
  f.field("gameStarted", gameStarted);
  f.field("showPanel", showPanel);
  f.field("showSplash", showSplash);
  f.field("isFirstAccess", isFirstAccess);
  f.field("locationUrl", locationUrl);
  f.field("datetimeUrl", datetimeUrl);
  f.field("gameLink", gameLink);
  f.field("country", country);
  f.field("countryCode", countryCode);
  f.field("countryFormatted", countryFormatted);
  f.field("region", region);
  f.field("regionName", regionName);
  f.field("city", city);
  f.field("serverDatetime", serverDatetime);
  f.field("date", date);
  f.field("dateFormatted", dateFormatted);
  f.field("dateTimeRealFormatted", dateTimeRealFormatted);
  f.field("hour", hour);
  f.field("lat", lat);
  f.field("lon", lon);
  f.field("makeZoomCoinOut", makeZoomCoinOut);
  f.field("makeZoomCoinIn", makeZoomCoinIn);
  f.field("playingCoin", playingCoin);
  f.field("flyingCoins", flyingCoins);
  f.field("makeZoomGemOut", makeZoomGemOut);
  f.field("makeZoomGemIn", makeZoomGemIn);
  f.field("minVersion", minVersion);
}

}  // namespace game
