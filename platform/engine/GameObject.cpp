#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace engine {

namespace {
Vec3 rotateZ(const Vec3& v, float degrees) {
  // Most objects are not turned: no turn gives the same numbers without the sine and cosine
  // (cos 0 is 1, and the sine of a zero is that zero, sign and all).
  float r = degrees * kDegToRad, c = 1.0f, s = r;
  if (r != 0.0f) {
    c = std::cos(r);
    s = std::sin(r);
  }
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// A turn about y or x shows a 2D picture edge-on or mirrored: it acts as a scale of cos(angle).
float edgeScale(float degrees) {
  if (degrees == 0.0f) return 1.0f;  // what the cosine below gives, without it
  float c = std::cos(degrees * kDegToRad);
  if (std::fabs(c - 1.0f) < 1e-6f) return 1.0f;
  if (std::fabs(c + 1.0f) < 1e-6f) return -1.0f;
  return c;
}

Vec3 planeScale(const Transform& t) {
  return {t.localScale.x * edgeScale(t.localEulerAngles.y), t.localScale.y * edgeScale(t.localEulerAngles.x),
          t.localScale.z};
}

// Seen in the mirror, a turn about z goes the other way.
float planeRotation(const Transform& t) {
  // Turned over about both x and y, the two flips cancel and z keeps its sign.
  bool mirrored = (edgeScale(t.localEulerAngles.y) < 0) != (edgeScale(t.localEulerAngles.x) < 0);
  return mirrored ? -t.localEulerAngles.z : t.localEulerAngles.z;
}

// The world turn about z and the world scale, in one walk up the parents: a child's turn
// depends on whether the scale above it mirrors.
struct WorldTurn {
  float rotation;
  Vec3 scale;
};
WorldTurn worldTurn(const Transform& t) {
  GameObject* p = t.owner ? t.owner->parent() : nullptr;
  float own = planeRotation(t);
  Vec3 sc = planeScale(t);
  if (!p) return {own, sc};
  WorldTurn up = worldTurn(p->transform);
  bool mirrored = (up.scale.x < 0) != (up.scale.y < 0);
  return {up.rotation + (mirrored ? -own : own), {sc.x * up.scale.x, sc.y * up.scale.y, sc.z * up.scale.z}};
}
}  // namespace

// Scales, then rotates, then moves, and hands the result to the parent. With scale 2, z at 90 and
// position (5, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec3 Transform::transformPoint(const Vec3& local) const {
  Vec3 sc = planeScale(*this);
  Vec3 scaled{local.x * sc.x, local.y * sc.y, local.z * sc.z};
  Vec3 inParent = rotateZ(scaled, planeRotation(*this)) + localPosition;
  GameObject* p = owner ? owner->parent() : nullptr;
  return p ? p->transform.transformPoint(inParent) : inParent;
}

// Undoes transformPoint in reverse: the outermost parent first, then this object's move, turn and
// scale.
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  GameObject* p = owner ? owner->parent() : nullptr;
  Vec3 inParent = p ? p->transform.inverseTransformPoint(world) : world;
  Vec3 v = rotateZ(inParent - localPosition, -planeRotation(*this));
  Vec3 sc = planeScale(*this);
  // An axis scaled to 0 has lost its coordinate, so it comes back as 0 instead of infinity.
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {div(v.x, sc.x), div(v.y, sc.y), div(v.z, sc.z)};
}

Vec3 Transform::position() const {
  GameObject* p = owner ? owner->parent() : nullptr;
  return p ? p->transform.transformPoint(localPosition) : localPosition;
}

void Transform::setPosition(const Vec3& world) {
  GameObject* p = owner ? owner->parent() : nullptr;
  localPosition = p ? p->transform.inverseTransformPoint(world) : world;
}

float Transform::rotationZ() const { return worldTurn(*this).rotation; }

Transform::Placement Transform::placement(const Vec3& local) const {
  // Each level's own scale and turn, this transform first; the same sums as the three walks, in
  // their order: the point from here up, the turn and scale from the root down.
  constexpr size_t kDeep = 16;
  // Plain floats: a Vec3 would zero the whole stack of levels at every call.
  struct Level {
    const Transform* t;
    float sx, sy, sz, rotation;
  } chain[kDeep];
  size_t n = 0;
  for (const Transform* t = this; t;
       t = t->owner && t->owner->parent() ? &t->owner->parent()->transform : nullptr) {
    if (n == kDeep) return {transformPoint(local), rotationZ(), lossyScale()};
    Vec3 sc = planeScale(*t);
    chain[n++] = {t, sc.x, sc.y, sc.z, planeRotation(*t)};
  }
  Placement out;
  out.point = local;
  for (size_t i = 0; i < n; ++i) {
    const Level& l = chain[i];
    Vec3 scaled{out.point.x * l.sx, out.point.y * l.sy, out.point.z * l.sz};
    out.point = rotateZ(scaled, l.rotation) + l.t->localPosition;
  }
  out.rotation = chain[n - 1].rotation;
  out.scale = {chain[n - 1].sx, chain[n - 1].sy, chain[n - 1].sz};
  for (size_t i = n - 1; i-- > 0;) {
    const Level& l = chain[i];
    bool mirrored = (out.scale.x < 0) != (out.scale.y < 0);
    out.rotation = out.rotation + (mirrored ? -l.rotation : l.rotation);
    out.scale = {l.sx * out.scale.x, l.sy * out.scale.y, l.sz * out.scale.z};
  }
  return out;
}

Vec3 Transform::eulerAngles() const {
  GameObject* p = owner ? owner->parent() : nullptr;
  if (!p) return localEulerAngles;
  Vec3 pe = p->transform.eulerAngles();
  // Angles are added axis by axis with no regard to mirroring, so z here can differ in sign from
  // rotationZ().
  return localEulerAngles + pe;
}

void Transform::setEulerAngles(const Vec3& world) {
  GameObject* p = owner ? owner->parent() : nullptr;
  localEulerAngles = p ? world - p->transform.eulerAngles() : world;
}

void Transform::setRotationZ(float degrees) {
  Vec3 e = eulerAngles();
  // Writing back through the same sums leaves the world x and y angles as they were.
  e.z = degrees;
  setEulerAngles(e);
}

// Its own walk, not worldTurn's: physics asks for it far more often than for the turn, and the
// turn's part costs it about 7% of a headless run.
Vec3 Transform::lossyScale() const {
  GameObject* p = owner ? owner->parent() : nullptr;
  Vec3 own = planeScale(*this);
  if (!p) return own;
  Vec3 ps = p->transform.lossyScale();
  return {own.x * ps.x, own.y * ps.y, own.z * ps.z};
}

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {
  id_ = world.nextObjectId();
  // Without an owner a transform counts as a root. The object can't be copied, so this pointer
  // stays right.
  transform.owner = this;
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return !destroyed_;
}

void GameObject::setActive(bool on) {
  if (active_ == on || destroyed_) return;
  bool parentActive = !parent_ || parent_->activeInHierarchy();
  active_ = on;
  // Under an inactive parent the effective state doesn't change, so only the flag is stored and
  // the World isn't told.
  if (!parentActive) return;
  if (on)
    world_->objectActivated(*this);
  else
    world_->objectDeactivated(*this);
}

Rigidbody2D* GameObject::firstBody() const {
  // attach() set kBody after a dynamic_cast, which is what makes the static_cast valid.
  for (auto& c : components_)
    if (c->kinds_ & Component::kBody) return static_cast<Rigidbody2D*>(c.get());
  return nullptr;
}

void GameObject::initActive(bool on) {
  active_ = on;
  world_->structureChanged();
}

GameObject* GameObject::findChild(const std::string& childName) const {
  for (auto* c : children_)
    if (c->name == childName && !c->destroyed_) return c;
  return nullptr;
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // never a child of its own descendant
  // The world values run through parent_, so they must be read before the links change.
  Vec3 worldPos = transform.position();
  Vec3 worldRot = transform.eulerAngles();
  Vec3 worldScale = transform.lossyScale();
  GameObject* old = parent_;
  if (old) {
    auto& v = old->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  world_->reparented(*this, old);
  if (keepWorld) {
    transform.setPosition(worldPos);
    transform.setEulerAngles(worldRot);
    // The object's own turn about x or y stays in its angles, so take it out of the scale.
    Vec3 ps = newParent ? newParent->transform.lossyScale() : Vec3(1, 1, 1);
    // Needs the new local angles, so it comes after setEulerAngles. World x scale -3 on an object
    // still turned 180 about y, under a parent of scale 2, gives -3 / (2 * -1) = 1.5.
    Vec3 edge{edgeScale(transform.localEulerAngles.y), edgeScale(transform.localEulerAngles.x), 1.0f};
    // A divisor of 0 can't be undone; the world scale is then kept as the local one.
    auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
    transform.localScale = {div(worldScale.x, ps.x * edge.x), div(worldScale.y, ps.y * edge.y),
                            div(worldScale.z, ps.z)};
  }
}

Component& GameObject::attach(std::unique_ptr<Component> c, const std::string& typeName) {
  c->object_ = this;
  // A registered name wins over the one passed in, so a component added in code is named as in a
  // scene file.
  std::string registered = Registry::get().nameOf(typeid(*c));
  c->typeName_ = registered.empty() ? typeName : registered;
  Component& ref = *c;
  // The type never changes, so the world asks it once, here, and not every tick.
  if (dynamic_cast<Rigidbody2D*>(&ref)) ref.kinds_ |= Component::kBody;
  if (dynamic_cast<Collider2D*>(&ref)) ref.kinds_ |= Component::kCollider;
  if (dynamic_cast<Camera*>(&ref)) ref.kinds_ |= Component::kCamera;
  if (dynamic_cast<SpriteRenderer*>(&ref)) ref.kinds_ |= Component::kSprite;
  if (dynamic_cast<TextLabel*>(&ref)) ref.kinds_ |= Component::kText;
  if (dynamic_cast<ParticleSystem*>(&ref)) ref.kinds_ |= Component::kParticles;
  if (dynamic_cast<CircleCollider2D*>(&ref)) ref.kinds_ |= Component::kCircle;
  // Moving the pointer doesn't move the component, so ref stays valid. The kind bits are complete
  // before the World is told.
  components_.push_back(std::move(c));
  world_->componentAdded(ref);
  return ref;
}

}  // namespace engine
