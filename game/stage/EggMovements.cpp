/*
 * Plays a jump of the big egg as a small state machine, advanced one step per physics tick.
 * zoomMenos squashes the egg, zoomMais stretches it back, and with both off it is launched, slowed
 * by gravity and landed. The jump request, the hit count and the movement flags live in BigEgg and
 * are shared with it. A hit is added in Land, so it counts when the egg comes down, not when the
 * jump starts.
 */
#include "game/stage/EggMovements.h"

#include "game/stage/BigEgg.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(EggMovements)

namespace {
constexpr float kRestY = 0;
constexpr float kGravityScale = 3;
}  // namespace

void EggMovements::awake() {
  if (auto* egg = findWithTag("BigEgg")) bigEggClass = egg->getComponent<BigEgg>();
  eggRigidyBody = getComponent<engine::Rigidbody2D>();
  scaleYInicial = transform().localScale.y;
}

// The last hit before opening jumps higher. With 10 hits needed, counts 0 to 8 use
// velocityZoomMenos and 9 or more use velocityZoomMais.
float EggMovements::LaunchSpeed(int qtdeClicks, int qtdeClicksOpen) const {
  return qtdeClicks >= qtdeClicksOpen - 1 ? velocityZoomMais : velocityZoomMenos;
}

void EggMovements::fixedUpdate() {
  BigEgg* egg = bigEggClass;
  if (!egg || !eggRigidyBody) return;
  if (egg->qtdeClicks >= egg->qtdeClicksOpen) return;
  // The request is copied into this component's own flag. Land has to clear both, or the next tick
  // would start another jump.
  if (egg->jump) jump = true;
  if (!jump) return;
  egg->moveEgg = true;
  egg->jumping = true;

  auto& t = transform();
  if (zoomMenos) {
    // With the default 0.03 a step and a limit of 0.2, the squash takes seven steps and ends 0.21
    // down. The stretch goes back at double speed and is cut off at the starting scale.
    if (scaleYInicial - t.localScale.y < qtdeScaleYMax) {
      t.localScale.y -= velocityScale;
      t.localPosition.y -= velocityScale * 2;
    } else {
      zoomMenos = false;
      zoomMais = true;
    }
  } else if (zoomMais) {
    t.localScale.y += velocityScale * 2;
    t.localPosition.y += velocityScale * 4;
    if (t.localScale.y >= scaleYInicial) {
      egg->PlaySound(3, 0.1f);
      t.localScale.y = scaleYInicial;
      zoomMais = false;
    }
  }

  egg->MovimentaEggJump();

  if (!zoomMenos && !zoomMais) {
    float y = t.position().y;
    // Gravity is zero on the way up, so the launch speed holds until factorY. There gravity is
    // switched on, and the fall ends at kRestY.
    if (y < egg->factorY && eggRigidyBody->velocity.y == 0) {
      eggRigidyBody->velocity = {0, LaunchSpeed(egg->qtdeClicks, egg->qtdeClicksOpen)};
    } else if (y >= egg->factorY && eggRigidyBody->gravityScale == 0) {
      eggRigidyBody->gravityScale = kGravityScale;
    } else if (y <= kRestY && eggRigidyBody->gravityScale > 0) {
      Land();
    }
  }
  egg->moveEgg = false;
}

void EggMovements::Land() {
  BigEgg* egg = bigEggClass;
  eggRigidyBody->gravityScale = 0;
  eggRigidyBody->velocity = {0, 0};
  engine::Vec3 p = transform().position();
  transform().setPosition(p.x, kRestY, p.z);
  jump = false;
  egg->jump = false;
  egg->jumping = false;
  zoomMenos = true;
  egg->qtdeClicks += egg->power;
  // A power above 1 can overshoot: 9 hits plus a power of 3 with 10 needed is held at 10.
  if (egg->qtdeClicks > egg->qtdeClicksOpen) egg->qtdeClicks = egg->qtdeClicksOpen;
  egg->angle = 0;
  egg->PlaySound(0);
  egg->RefreshLabelClicks(true);
  if (egg->qtdeClicks >= egg->qtdeClicksOpen) {
    egg->moveEgg = true;
    egg->qtdeMovs = 7;
    egg->MovimentaEgg();
    egg->moveEgg = false;
    egg->RefreshLabelClicks(false);
  }
  egg->ChangeEggImage();
}

void EggMovements::describe(engine::Fields& f) {
  ENGINE_FIELD(f, scaleYInicial);
  ENGINE_FIELD(f, qtdeScaleYMax);
  ENGINE_FIELD(f, velocityScale);
  ENGINE_FIELD(f, velocityZoomMenos);
  ENGINE_FIELD(f, velocityZoomMais);
  ENGINE_FIELD(f, jump);
  ENGINE_FIELD(f, zoomMenos);
  ENGINE_FIELD(f, zoomMais);
}

}  // namespace game
