/*
 * Moves the capsule menu between its capsule and the middle of the screen. Move(true) and
 * MoveBack(true) each set a flag and take the first step at once; fixedUpdate repeats the step
 * until the one that arrives clears the flag. Arriving open shows the white backdrop, lifts the
 * hammer's layer and stops drawing the big egg; arriving home undoes this and deactivates the
 * menu. itemBreakerLayer and hiddenEgg_ carry what must be restored from one end to the other.
 */
#include "game/menu/MenuZbk.h"

#include <algorithm>

#include "game/menu/PanelWhite.h"
#include "game/stage/BigEgg.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(MenuZbk)

namespace {

void SetShown(engine::GameObject* o, bool shown) {
  if (o) o->setActive(shown);
}

}  // namespace

void MenuZbk::describe(engine::Fields& f) {
  ENGINE_FIELD(f, panelWhiteClass);
  ENGINE_FIELD(f, move);
  ENGINE_FIELD(f, moveBack);
  ENGINE_FIELD(f, menuZbkSmall);
  ENGINE_FIELD(f, bigEgg);
  ENGINE_FIELD(f, itemBreaker);
  ENGINE_FIELD(f, sizeDefault);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, targetY);
  ENGINE_FIELD(f, zoomValue);
  ENGINE_FIELD(f, itemBreakerLayer);
  ENGINE_FIELD(f, sounds);
}

void MenuZbk::awake() {
  try {
    if (auto* white = world().instantiate("Prefabs/PanelWhite", engine::Vec3(0, 0, 0)))
      panelWhiteClass = white->getComponent<PanelWhite>();
  } catch (const std::exception& e) {
    log(std::string("PanelWhite not made: ") + e.what());
  }
  menuZbkSmall = find("MenuZbkSmall");
  bigEgg = find("BigEgg");
  itemBreaker = find("ItemBreaker");
  if (auto* s = find("SoundsMenuZbk")) sounds = s->getComponents<engine::AudioSource>();
  // Read before the capsule's scale is copied in below: this is the full size that the opening
  // flight grows to.
  sizeDefault = transform().localScale.x;
  if (menuZbkSmall) {
    engine::Vec3 c = menuZbkSmall->transform.position();
    transform().setPosition(c.x, c.y, 0);
    transform().localScale.x = menuZbkSmall->transform.localScale.x;
    transform().localScale.y = menuZbkSmall->transform.localScale.y;
  }
}

void MenuZbk::start() { gameObject().setActive(false); }

engine::SpriteRenderer* MenuZbk::HammerRenderer() const {
  return itemBreaker ? itemBreaker->getComponentInChildren<engine::SpriteRenderer>(true) : nullptr;
}

bool MenuZbk::onBack() {
  // Nothing to close while the menu is hidden or already on its way back, so the key is not taken.
  if (!gameObject().activeSelf() || moveBack) return false;
  // fixedUpdate prefers opening to closing, so an opening flight still under way has to be ended
  // first.
  move = false;
  MoveBack(true);
  return true;
}

void MenuZbk::PlaySound(int index) {
  // An index without a sound is silently skipped, so the menu also works when "SoundsMenuZbk" is
  // not found.
  if (index >= 0 && index < static_cast<int>(sounds.size()) && sounds[index]) sounds[index]->play();
}

void MenuZbk::Move(bool value) {
  move = value;
  if (!value) return;
  // start or the last closing flight left the object inactive.
  gameObject().setActive(true);
  PlaySound(0);
  OpeningStep();
}

void MenuZbk::MoveBack(bool value) {
  moveBack = value;
  if (!value) return;
  PlaySound(1);
  ClosingStep();
}

void MenuZbk::fixedUpdate() {
  if (move)
    OpeningStep();
  else if (moveBack)
    ClosingStep();
}

void MenuZbk::OpeningStep() {
  engine::Vec3 p = engine::moveTowards(transform().position(), engine::Vec3(0, targetY, 0), velocity);
  transform().setPosition(p);
  // Growth is capped at full size: 0.087 is added per step until sizeDefault is reached.
  const float s = std::min(transform().localScale.x + zoomValue, sizeDefault);
  transform().localScale.x = s;
  transform().localScale.y = s;
  // moveTowards lands exactly on its target once the rest is within one step, so the floats can be
  // compared for equality. Five units at a velocity of 0.5 take about ten steps.
  if (p.y != targetY) return;
  if (auto* hammer = HammerRenderer()) {
    // Saved before it is overwritten; ClosingStep puts it back.
    itemBreakerLayer = hammer->sortingLayer;
    hammer->sortingLayer = kHammerOpenLayer;
  }
  if (panelWhiteClass) {
    const auto* egg = engine::componentOf<BigEgg>(bigEgg);
    const bool overPanel = egg && egg->PanelVisible();
    panelWhiteClass->sortingOrder = overPanel ? 0 : kBackdropOrder;
    panelWhiteClass->ShowWithoutFade(true);
    panelWhiteClass->SortingLayerName(overPanel ? kBackdropOverPanelLayer : kBackdropLayer);
  }
  move = false;
  HideBigEgg(true);
}

void MenuZbk::HideBigEgg(bool hidden) {
  if (!hidden) {
    for (auto* sr : hiddenEgg_) sr->setEnabled(true);
    hiddenEgg_.clear();
    return;
  }
  if (!bigEgg || !hiddenEgg_.empty()) return;
  for (auto* sr : bigEgg->getComponentsInChildren<engine::SpriteRenderer>(true)) {
    // Renderers that were already off are not recorded, so showing the egg again does not switch
    // them on.
    if (!sr->enabled()) continue;
    sr->setEnabled(false);
    hiddenEgg_.push_back(sr);
  }
}

void MenuZbk::ClosingStep() {
  // Read anew at each step, so the flight follows the capsule if it moves.
  const engine::Vec3 home = menuZbkSmall ? menuZbkSmall->transform.position() : engine::Vec3();
  // Without a capsule the menu shrinks towards nothing.
  const float homeScale = menuZbkSmall ? menuZbkSmall->transform.localScale.x : 0.0f;
  engine::Vec3 p = engine::moveTowards(transform().position(), engine::Vec3(home.x, home.y, 0), velocity);
  transform().setPosition(p);
  const float s = std::max(transform().localScale.x - zoomValue, homeScale);
  transform().localScale.x = s;
  transform().localScale.y = s;
  if (p.y != home.y) return;
  if (panelWhiteClass) panelWhiteClass->TurnActive(false);
  // An empty name means no layer was saved, as when the menu is closed before it has ever fully
  // opened; the hammer then keeps the layer it has.
  if (auto* hammer = HammerRenderer(); hammer && !itemBreakerLayer.empty())
    hammer->sortingLayer = itemBreakerLayer;
  moveBack = false;
  gameObject().setActive(false);
  // The capsule hid itself when it was pressed, and this brings it back.
  SetShown(menuZbkSmall, true);
  HideBigEgg(false);
}

}  // namespace game
