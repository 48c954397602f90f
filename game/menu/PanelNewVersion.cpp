/*
 * Decides whether an update notice is due and then runs it as a panel that grows and shrinks. The
 * awake step records the full size, collapses the scale and makes the backdrop; after a short wait
 * `turnVisible` lets fixedUpdate grow the panel. Reaching full size shows the backdrop and starts
 * a chain of routines, first the character and then the fireworks. Closing switches fixedUpdate to
 * shrinking, which ends by deactivating the panel. The flag on Splash is raised after the wait and
 * lowered once the panel has shrunk, so the menu knows when the notice is up.
 */
#include "game/menu/PanelNewVersion.h"

#include "game/core/GameManager.h"
#include "game/menu/PanelWhite.h"
#include "game/menu/Splash.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(PanelNewVersion)

namespace {
constexpr float kCharacterTop = -0.261017f;
constexpr int kBackdropOrder = 12;
}  // namespace

engine::GameObject* PanelNewVersion::ShowIfOutdated(engine::World& world) {
  if (world.sceneName() != "Splash") return nullptr;
  auto* gm = world.instance<GameManager>();
  auto* device = world.services().device;
  if (!gm || !device) return nullptr;
  // A missing key counts as 0. With a minimum of 5, a stored 4 brings the panel up and a stored 5
  // does not.
  if (world.prefs().getInt("VERSION_UPG", 0) >= gm->minVersion) return nullptr;
  if (!device->internetReachable()) return nullptr;
  try {
    return world.instantiate(kTemplate, engine::Vec3(0, 0, 0));
  } catch (const std::exception& e) {
    world.log().write(std::string("PanelNewVersion not made: ") + e.what());
    return nullptr;
  }
}

void PanelNewVersion::describe(engine::Fields& f) {
  ENGINE_FIELD(f, sizeXDefault);
  ENGINE_FIELD(f, sizeYDefault);
  ENGINE_FIELD(f, turnVisible);
  ENGINE_FIELD(f, closePanel);
  ENGINE_FIELD(f, panelWhiteClass);
  ENGINE_FIELD(f, character);
  ENGINE_FIELD(f, fireworks1);
  ENGINE_FIELD(f, fireworks2);
  ENGINE_FIELD(f, sounds);
  ENGINE_FIELD(f, splashClass);
}

void PanelNewVersion::awake() {
  gameObject().name = "PanelNewVersion";
  // The size has to be read before the scale is zeroed below, since fixedUpdate grows back to
  // exactly these values.
  sizeXDefault = transform().localScale.x;
  sizeYDefault = transform().localScale.y;
  transform().localScale = engine::Vec3(0, 0, 0);
  try {
    if (auto* white = world().instantiate("Prefabs/PanelWhite", engine::Vec3(0, 0, 0)))
      panelWhiteClass = white->getComponent<PanelWhite>();
  } catch (const std::exception& e) {
    log(std::string("PanelWhite not made: ") + e.what());
  }
  if (panelWhiteClass) panelWhiteClass->sortingOrder = kBackdropOrder;
  transform().setPosition(0, -0.21f, 0);
  splashClass = engine::componentOf<Splash>(find("Background"));
  // The character waits low and deep in the scene; ShowCharacter brings it to depth 0 and lifts
  // it.
  if (character) {
    engine::Vec3 p = character->transform.localPosition;
    character->transform.localPosition = engine::Vec3(p.x, -6, 24);
  }
  sounds = gameObject().getComponents<engine::AudioSource>();
}

void PanelNewVersion::start() { startRoutine(WaitAndShow()); }

engine::Routine PanelNewVersion::WaitAndShow() {
  co_await engine::seconds(0.1f);
  // A close asked for during the wait skips the growth, and the flag on Splash is not raised.
  if (closePanel) co_return;
  turnVisible = true;
  if (splashClass) splashClass->panelNewVersionVisible = true;
}

void PanelNewVersion::ClosePanel(bool value) {
  closePanel = value;
  if (value) turnVisible = false;
}

void PanelNewVersion::fixedUpdate() {
  engine::Vec3& s = transform().localScale;
  if (turnVisible) {
    s = engine::Vec3(s.x + 0.02f, s.y + 0.01f, 0);
    // Width alone decides when the growth ends; a full width of 1 takes about 50 ticks. Height
    // grows at half that pace and is then set to its stored value, whatever it had reached.
    if (s.x >= sizeXDefault) {
      s = engine::Vec3(sizeXDefault, sizeYDefault, 0);
      turnVisible = false;
      if (panelWhiteClass) panelWhiteClass->ShowWithoutFade(true);
      startRoutine(ShowCharacter());
    }
  }
  if (closePanel) {
    s = engine::Vec3(s.x - 0.02f, s.y - 0.01f, 0);
    // Either axis reaching zero ends the shrinking. A panel closed before it began to grow is
    // already at zero, so its first step finishes the close.
    if (s.x <= 0 || s.y <= 0) {
      closePanel = false;
      if (splashClass) splashClass->panelNewVersionVisible = false;
      if (panelWhiteClass) panelWhiteClass->TurnActive(false);
      gameObject().setActive(false);
    }
  }
}

engine::Routine PanelNewVersion::ShowCharacter() {
  if (!character) co_return;
  for (;;) {
    engine::Vec3 p = character->transform.localPosition;
    p.y += 0.2f;
    p.z = 0;
    // From y -6 in steps of 0.2 the top is passed on the 29th step, and the position is then set
    // to the exact top.
    if (p.y >= kCharacterTop) {
      p.y = kCharacterTop;
      character->transform.localPosition = p;
      startRoutine(StartPlayFireworks());
      co_return;
    }
    character->transform.localPosition = p;
    co_await engine::seconds(0.01f);
  }
}

engine::Routine PanelNewVersion::StartPlayFireworks() {
  const float t1 = random().range(2.2f, 3.0f);
  const float t2 = random().range(2.2f, 3.0f);
  startRoutine(PlayFireworks(fireworks1, t1));
  // The pause and the two separate random times keep the two bursts from going off together.
  co_await engine::seconds(0.3f);
  startRoutine(PlayFireworks(fireworks2, t2));
}

engine::Routine PanelNewVersion::PlayFireworks(engine::ParticleSystem* particle, float time) {
  for (;;) {
    if (particle) particle->play();
    co_await engine::seconds(1.0f);
    PlaySound(1);
    // One round lasts 1 second plus `time` less 0.4, so a `time` of 2.2 repeats every 2.8 seconds.
    // The sound follows each burst by a second.
    co_await engine::seconds(time - 0.4f);
  }
}

bool PanelNewVersion::onBack() {
  // A panel already shrinking does not take the key again.
  if (closePanel || !gameObject().activeSelf()) return false;
  ClosePanel(true);
  return true;
}

void PanelNewVersion::PlaySound(int index) {
  // An index out of range or an empty slot is ignored, so a prefab with fewer sounds just stays
  // silent.
  if (index >= 0 && index < static_cast<int>(sounds.size()) && sounds[index]) sounds[index]->play();
}

void PanelNewVersion::StopSound(int index) {
  if (index >= 0 && index < static_cast<int>(sounds.size()) && sounds[index] && sounds[index]->isPlaying())
    sounds[index]->stop();
}

}  // namespace game
