/*
 * Shows the player's settings and changes them. ButtonSettings opens the panel through Open, which
 * fits it to the camera and fills in its labels; presses then reach Act as action names. Act
 * changes the game manager's settings or the stored consent and calls Refresh, which rewrites the
 * labels from those values. The labels are output and are not read back, so a new setting needs a
 * branch in Act and a line in Refresh.
 */
#include "game/menu/PanelSettings.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameManager.h"
#include "game/menu/ButtonColors.h"
#include "game/menu/GDPR.h"
#include "game/menu/OutsideLinks.h"
#include "game/menu/Splash.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PanelSettings)
ENGINE_COMPONENT(ButtonSettings)

namespace {

// Rounding instead of cutting keeps a float just under its step in place: 0.2999 shows as 30%, not
// 29%.
std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + "%"; }

// One step up or down, on the steps' own grid, within 0 to 1.
float Stepped(float v, float step) {
  // Counting in whole steps stops rounding errors from piling up and pulls stray values onto the
  // grid: 0.74 is 7 steps, so one step up gives 0.8 and one step down 0.6.
  const float steps = std::round(v / PanelSettings::kVolumeStep) + step;
  return std::clamp(steps * PanelSettings::kVolumeStep, 0.0f, 1.0f);
}

}  // namespace

PanelSettings* PanelSettings::Open(engine::World& world) {
  engine::GameObject* panel = ActionPanel::Show(world, "PanelSettings", kTemplate);
  if (!panel) return nullptr;
  auto* settings = engine::componentOf<PanelSettings>(panel);
  if (!settings) return nullptr;
  if (engine::Camera* cam = world.mainCamera()) {
    const engine::Vec3 c = cam->transform().position();
    // A camera half height of 10 gives a scale of 2, so the panel fills the same share of the view
    // as on the menu's camera, where it is 5.
    const float s = cam->orthographicSize / kLayoutHalfHeight;
    panel->transform.setPosition(c.x, c.y, 0);
    panel->transform.localScale = engine::Vec3(s, s, 1);
  }
  panel->setActive(true);
  settings->isOpen = true;
  // Cleared at each opening, so the text about stopped collection belongs to the opening in which
  // consent was withdrawn.
  settings->withdrawn = false;
  settings->Refresh();
  return settings;
}

void PanelSettings::describe(engine::Fields& f) {
  f.field("isOpen", isOpen);
  f.field("withdrawn", withdrawn);
}

bool PanelSettings::onBack() {
  if (!isOpen) return false;
  Close();
  return true;
}

void PanelSettings::Close() {
  isOpen = false;
  gameObject().setActive(false);
}

// Closing, the policy and the consent work without a game manager; the volume and switch actions
// change its settings and are skipped when there is none.
void PanelSettings::Act(const std::string& action) {
  GameManager* gm = GameManager::instance();
  if (action == "close") {
    Close();
    return;
  }
  if (action == "policy") {
    if (gm) OpenOutsideLink(world(), PrivacyPolicyLink(world(), *gm));
    prefs().addInt("PRIVACYPOLICY", 1);
    return;
  }
  if (action == "consent") {
    // The button flips the stored answer: agreed becomes refused, and anything else becomes
    // agreed. Refresh must come after Answer because it reads the answer back.
    const bool agree = !GDPR::Agreed(prefs());
    GDPR::Answer(world(), agree);
    withdrawn = !agree;
    Refresh();
    return;
  }
  if (!gm) return;
  PlayerSettings& s = gm->settings;
  if (action == "music-" || action == "music+")
    s.musicVolume = Stepped(s.musicVolume, action.back() == '+' ? 1.0f : -1.0f);
  else if (action == "effects-" || action == "effects+")
    s.effectsVolume = Stepped(s.effectsVolume, action.back() == '+' ? 1.0f : -1.0f);
  else if (action == "mute")
    s.muted = !s.muted;
  else if (action == "motion")
    s.reducedMotion = !s.reducedMotion;
  else
    return;
  // Reached after a known action; an unknown name has returned above, with nothing applied.
  s.Apply(world());
  Refresh();
}

void PanelSettings::SetText(const std::string& object, const std::string& text) {
  for (auto* label : gameObject().getComponentsInChildren<engine::TextLabel>(true))
    if (label->gameObject().name == object) label->text = text;
}

void PanelSettings::Refresh() {
  const GameManager* gm = GameManager::instance();
  // Without a game manager the labels show the default settings.
  const PlayerSettings s = gm ? gm->settings : PlayerSettings{};
  SetText("MusicValue", Percent(s.musicVolume));
  SetText("EffectsValue", Percent(s.effectsVolume));
  // The stored flag means silence while the label speaks of sound, so the two run opposite ways
  // here, unlike the motion label below.
  SetText("SoundValue", s.muted ? "OFF" : "ON");
  SetText("MotionValue", s.reducedMotion ? "ON" : "OFF");
  const bool agreed = GDPR::Agreed(prefs());
  SetText("ConsentValue", agreed ? "ON" : "OFF");
  const std::string id = prefs().getString("FIREBASEUSERID");
  const std::string player = id.empty() ? std::string() : "\nYour player id: " + id;
  if (agreed)
    SetText("ConsentInfo", "Game statistics and your rough\nlocation are collected." + player);
  else if (withdrawn)
    SetText("ConsentInfo",
            "Collection stopped. What was sent\nbefore stays where it went: the\nprivacy policy says how to "
            "have\nit "
            "deleted." +
                player);
  else
    SetText("ConsentInfo", "Nothing is collected." + player);
  platform::Device* device = world().services().device;
  SetText("SettingsVersion", "Version " + (device ? device->appVersion() : std::string("?")));
}

void ButtonSettings::onPress() {
  // A button that is not fully opaque ignores the press, and so does one on a menu where the new
  // version notice is up.
  if (OwnColor(&gameObject()).a != 1.0f) return;
  if (auto* bg = find("Background"))
    if (auto* splash = bg->getComponent<Splash>(); splash && splash->panelNewVersionVisible) return;
  PlayIfPresent(getComponent<engine::AudioSource>());
  PanelSettings::Open(world());
}

}  // namespace game
