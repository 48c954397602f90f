/*
 * Gives a leaf a random look, weight and tilt, then moves it sideways and turns it on each fixed
 * step while its body's gravity makes it fall. awake treats source and copies alike; start and
 * fixedUpdate tell them apart by name. DefinePosicao has to follow the placing of a copy, because
 * the drift direction comes from its x.
 */
#include "game/effects/Folha.h"

#include "game/stage/CameraScript.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Folha)

void Folha::awake() {
  spRenderer = getComponent<engine::SpriteRenderer>();
  if (auto* cam = world().mainCamera()) cameraClass = cam->gameObject().getComponent<CameraScript>();

  // The second test draws a new number, so the shares are about 33% folha1, 44% folha2 (0.67 x
  // 0.66) and 23% folha3.
  const std::string& picture =
      random().value() <= 0.33f ? folha1 : (random().value() <= 0.66f ? folha2 : folha3);
  if (spRenderer && !picture.empty()) spRenderer->setSprite(picture);

  float gravity = random().value() <= 0.5f ? 0.1f : 0.2f;
  if (auto* body = getComponent<engine::Rigidbody2D>()) body->gravityScale = gravity;

  // Each test draws anew here too: 25% get 90, 37.5% get 180, about 28% get 270, and the rest keep
  // the angle they had.
  if (random().value() <= 0.25f)
    angle = 90;
  else if (random().value() <= 0.5f)
    angle = 180;
  else if (random().value() <= 0.75f)
    angle = 270;
  transform().setRotationZ(angle);
}

// A copy is named by the spawner only after it is made, so the source is told apart here.
void Folha::start() {
  if (!IsSource()) return;
  if (auto* body = getComponent<engine::Rigidbody2D>()) body->gravityScale = 0;
}

void Folha::DefinePosicao() {
  float centre = cameraClass ? cameraClass->PosXCenterTela() : 0.0f;
  posXInicial = transform().position().x;
  rightDirection = !(posXInicial > centre);
}

void Folha::fixedUpdate() {
  if (IsSource()) return;
  if (BelowView()) {
    // Nothing collects below the screen, so a leaf that has fallen out of sight goes here.
    world().destroy(&gameObject());
    return;
  }
  // Drawn again on every step, so the speed jitters between the two values, averaging 0.045 by
  // default.
  float step = random().value() > 0.5f ? velocidade2 : velocidade1;
  auto p = transform().position();
  p.x += rightDirection ? step : -step;
  transform().setPosition(p);
  angle += rightDirection ? -0.8f : 0.8f;
  transform().setRotationZ(angle);
}

bool Folha::BelowView() const {
  engine::Camera* cam = world().mainCamera();
  if (!cam) return false;
  // orthographicSize is half the view's height: a camera at y 0 with size 5 has its bottom edge at
  // -5.
  float bottom = cam->transform().position().y - cam->orthographicSize;
  float top = transform().position().y;
  if (auto* box = getComponent<engine::BoxCollider2D>()) {
    engine::Vec2 lo, hi;
    box->bounds(lo, hi);
    // The collider's upper edge decides, so no part of it is still in view; without a collider the
    // leaf's position is used.
    top = hi.y;
  }
  return top < bottom;
}

void Folha::describe(engine::Fields& f) {
  ENGINE_FIELD(f, folha1);
  ENGINE_FIELD(f, folha2);
  ENGINE_FIELD(f, folha3);
  ENGINE_FIELD(f, spRenderer);
  ENGINE_FIELD(f, posXInicial);
  ENGINE_FIELD(f, velocidade1);
  ENGINE_FIELD(f, velocidade2);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, rightDirection);
  ENGINE_FIELD(f, cameraClass);
}

}  // namespace game
