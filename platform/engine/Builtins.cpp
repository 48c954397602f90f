#include "platform/engine/Builtins.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace engine {

ENGINE_COMPONENT(SpriteRenderer)
ENGINE_COMPONENT(TextLabel)
ENGINE_COMPONENT(AudioSource)
ENGINE_COMPONENT(ParticleSystem)
ENGINE_COMPONENT(Animator)
ENGINE_COMPONENT(Rigidbody2D)
ENGINE_COMPONENT(CircleCollider2D)
ENGINE_COMPONENT(BoxCollider2D)
ENGINE_COMPONENT(Camera)

// ---- SpriteRenderer ----

void SpriteRenderer::awake() {
  if (!loaded_ && !spritePath_.empty()) setSprite(spritePath_);
}

void SpriteRenderer::describe(Fields& f) {
  std::string path = spritePath_;
  f.field("sprite", path);
  if (f.loading() && path != spritePath_) {
    spritePath_ = path;
    loaded_ = false;
    sprite_.reset();
  }
  f.field("color", color);
  f.field("sortingLayer", sortingLayer);
  f.field("sortingOrder", sortingOrder);
  f.field("flipX", flipX);
  f.field("flipY", flipY);
}

void SpriteRenderer::setSprite(const std::string& path) {
  spritePath_ = path;
  sprite_ = path.empty() ? nullptr : world().resources().sprite(path);
  loaded_ = true;
}

void SpriteRenderer::setSprite(SpriteRef s) {
  sprite_ = std::move(s);
  spritePath_ = sprite_ ? sprite_->path : std::string();
  loaded_ = true;
}

// ---- TextLabel ----

void TextLabel::describe(Fields& f) {
  f.field("text", text);
  f.field("font", font);
  f.field("size", size);
  f.field("color", color);
  f.field("outlineColor", outlineColor);
  f.field("alignment", alignment);
  f.field("sortingLayer", sortingLayer);
  f.field("sortingOrder", sortingOrder);
}

// ---- AudioSource ----

void AudioSource::awake() {
  if (!clip_ && !clipPath_.empty()) clip_ = world().resources().clip(clipPath_);
  if (playOnAwake) play();
}

void AudioSource::onDestroy() { world().mixer().stopSource(this); }
void AudioSource::onDisable() { world().mixer().stopSource(this); }

void AudioSource::describe(Fields& f) {
  std::string path = clipPath_;
  f.field("clip", path);
  if (f.loading() && path != clipPath_) {
    clipPath_ = path;
    clip_.reset();
  }
  f.field("volume", volume);
  f.field("loop", loop);
  f.field("playOnAwake", playOnAwake);
  f.field("mute", mute);
  if (!f.loading()) {
    bool playing = isPlaying();
    double t = time();
    double len = clipLength();
    f.field("isPlaying", playing);
    f.field("time", t);
    f.field("length", len);
  }
}

void AudioSource::setClip(const std::string& path) {
  clipPath_ = path;
  clip_ = path.empty() ? nullptr : world().resources().clip(path);
}

void AudioSource::setClip(ClipRef c) {
  clip_ = std::move(c);
  clipPath_ = clip_ ? clip_->path : std::string();
}

double AudioSource::clipLength() const { return clip_ ? clip_->length : 0.0; }

void AudioSource::play() {
  if (!clip_ && !clipPath_.empty()) clip_ = world().resources().clip(clipPath_);
  world().mixer().start(this, clip_, world().time(), 0.0, mute ? 0.0f : volume, loop, true);
}

void AudioSource::playOneShot(const ClipRef& c, float volumeScale) {
  world().mixer().start(this, c, world().time(), 0.0, mute ? 0.0f : volume * volumeScale, false, false);
}

void AudioSource::stop() { world().mixer().stopSource(this); }

bool AudioSource::isPlaying() const { return world().mixer().playing(this, world().time()); }

double AudioSource::time() const { return world().mixer().position(this, world().time()); }

void AudioSource::setTime(double t) {
  if (!clip_) return;
  double len = clip_->length;
  if (t < 0) t = 0;
  if (len > 0 && t > len) t = loop ? std::fmod(t, len) : len;
  world().mixer().start(this, clip_, world().time(), t, mute ? 0.0f : volume, loop, true);
}

// ---- ParticleSystem ----

void ParticleSystem::awake() {
  if (playOnAwake) play();
}

void ParticleSystem::describe(Fields& f) {
  f.field("sprite", sprite);
  f.field("emissionRate", emissionRate);
  f.field("lifetime", lifetime);
  f.field("speed", speed);
  f.field("direction", direction);
  f.field("spread", spread);
  f.field("gravity", gravity);
  f.field("size", size);
  f.field("spinSpeed", spinSpeed);
  f.field("area", area);
  f.field("fade", fade);
  f.field("playOnAwake", playOnAwake);
  f.field("loop", loop);
  f.field("duration", duration);
  f.field("maxParticles", maxParticles);
  f.field("color", color);
  f.field("sortingLayer", sortingLayer);
  f.field("sortingOrder", sortingOrder);
  if (!f.loading()) {
    bool playing = emitting_;
    int count = static_cast<int>(particles_.size());
    f.field("isPlaying", playing);
    f.field("particleCount", count);
  }
}

void ParticleSystem::play() {
  emitting_ = true;
  emitted_ = 0;
}

void ParticleSystem::stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::emit(int count) {
  auto& rnd = world().random();
  Vec3 origin = transform().position();
  Vec3 s = transform().lossyScale();
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    p.position = origin + Vec3(rnd.range(-area.x, area.x) * s.x, rnd.range(-area.y, area.y) * s.y, 0);
    float angle = (direction + transform().rotationZ() + rnd.range(-spread, spread)) * kDegToRad;
    p.velocity = Vec3(std::cos(angle) * speed, std::sin(angle) * speed, 0);
    p.life = lifetime;
    p.size = size;
    p.rotation = rnd.range(0.0f, 360.0f);
    particles_.push_back(p);
  }
}

void ParticleSystem::update() {
  float dt = static_cast<float>(world().deltaTime());
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += spinSpeed * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  if (!emitting_) return;
  carry_ += emissionRate * dt;
  int n = static_cast<int>(carry_);
  carry_ -= static_cast<float>(n);
  emit(n);
  emitted_ += dt;
  if (!loop && emitted_ >= duration) emitting_ = false;
}

// ---- Animator ----

void Animator::describe(Fields& f) {
  f.field("states", states);
  f.field("initial", initial);
  f.field("speed", speed);
  if (f.loading()) {
    parsed_.clear();
    if (!states.is_array()) f.fail("states", "expected a list of states");
    for (auto& s : states) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("frames") ||
          !s["frames"].is_array())
        f.fail("states", "each state needs a name and a list of frames");
      State st;
      st.name = s["name"].get<std::string>();
      for (auto& fr : s["frames"]) {
        if (!fr.is_string()) f.fail("states", "frames must be sprite paths");
        st.frames.push_back(fr.get<std::string>());
      }
      if (s.contains("fps")) {
        if (!s["fps"].is_number()) f.fail("states", "fps must be a number");
        st.fps = s["fps"].get<float>();
      }
      if (s.contains("loop")) {
        if (!s["loop"].is_boolean()) f.fail("states", "loop must be true or false");
        st.loop = s["loop"].get<bool>();
      }
      parsed_.push_back(std::move(st));
    }
  } else {
    std::string cur = current_;
    f.field("current", cur);
  }
}

void Animator::awake() {
  if (!initial.empty()) play(initial);
}

const Animator::State* Animator::find(const std::string& n) const {
  for (auto& s : parsed_)
    if (s.name == n) return &s;
  return nullptr;
}

void Animator::play(const std::string& state, float normalizedTime) {
  current_ = state;
  elapsed_ = 0;
  const State* s = find(state);
  if (s && s->fps > 0 && normalizedTime > 0)
    elapsed_ = std::min(normalizedTime, 1.0f) * static_cast<double>(s->frames.size()) / s->fps;
  auto* sr = getComponent<SpriteRenderer>();
  if (!s || !sr || s->frames.empty()) return;
  size_t n = s->frames.size();
  size_t idx = static_cast<size_t>(elapsed_ * s->fps);
  sr->setSprite(s->frames[s->loop ? idx % n : std::min(idx, n - 1)]);
}

bool Animator::finished() const {
  const State* s = find(current_);
  if (!s || s->loop || s->frames.empty()) return false;
  return elapsed_ * s->fps >= static_cast<double>(s->frames.size());
}

void Animator::update() {
  const State* s = find(current_);
  if (!s || s->frames.empty() || s->fps <= 0) return;
  elapsed_ += world().deltaTime() * speed;
  size_t n = s->frames.size();
  size_t idx = static_cast<size_t>(elapsed_ * s->fps);
  idx = s->loop ? idx % n : std::min(idx, n - 1);
  auto* sr = getComponent<SpriteRenderer>();
  if (sr && sr->spritePath() != s->frames[idx]) sr->setSprite(s->frames[idx]);
}

// ---- physics components ----

void Rigidbody2D::describe(Fields& f) {
  f.field("velocity", velocity);
  f.field("gravityScale", gravityScale);
  f.field("angularVelocity", angularVelocity);
  f.field("simulated", simulated);
}

void Collider2D::describe(Fields& f) {
  f.field("offset", offset);
  f.field("isTrigger", isTrigger);
  bool on = enabled();
  f.field("enabled", on);
  if (f.loading()) setEnabled(on);
}

Rigidbody2D* Collider2D::attachedBody() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    if (auto* b = o->firstBody()) return b;
  return nullptr;
}

namespace {

b2Transform worldXf(const Collider2D& c) {
  const Transform& t = c.transform();
  Vec3 center = t.transformPoint(Vec3(c.offset.x, c.offset.y, 0));
  b2Transform xf;
  xf.Set(b2Vec2(center.x, center.y), t.rotationZ() * kDegToRad);
  return xf;
}

b2CircleShape circleShape(const CircleCollider2D& c) {
  b2CircleShape s;
  s.m_p.SetZero();
  s.m_radius = std::max(c.worldRadius(), 1e-4f);
  return s;
}

b2PolygonShape boxShape(const BoxCollider2D& c) {
  Vec3 sc = c.transform().lossyScale();
  b2PolygonShape s;
  s.SetAsBox(std::max(std::fabs(c.size.x * sc.x) / 2, 1e-4f), std::max(std::fabs(c.size.y * sc.y) / 2, 1e-4f));
  return s;
}

}  // namespace

void CircleCollider2D::describe(Fields& f) {
  Collider2D::describe(f);
  f.field("radius", radius);
}

float CircleCollider2D::worldRadius() const {
  Vec3 s = transform().lossyScale();
  return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

Vec2 CircleCollider2D::worldCenter() const {
  Vec3 c = transform().transformPoint(Vec3(offset.x, offset.y, 0));
  return {c.x, c.y};
}

bool CircleCollider2D::overlapPoint(Vec2 p) const {
  b2CircleShape s = circleShape(*this);
  return s.TestPoint(worldXf(*this), b2Vec2(p.x, p.y));
}

void CircleCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  Vec2 c = worldCenter();
  float r = worldRadius();
  lo = {c.x - r, c.y - r};
  hi = {c.x + r, c.y + r};
}

void BoxCollider2D::describe(Fields& f) {
  Collider2D::describe(f);
  f.field("size", size);
}

bool BoxCollider2D::overlapPoint(Vec2 p) const {
  b2PolygonShape s = boxShape(*this);
  return s.TestPoint(worldXf(*this), b2Vec2(p.x, p.y));
}

void BoxCollider2D::bounds(Vec2& lo, Vec2& hi) const {
  b2PolygonShape s = boxShape(*this);
  b2AABB box;
  s.ComputeAABB(&box, worldXf(*this), 0);
  lo = {box.lowerBound.x, box.lowerBound.y};
  hi = {box.upperBound.x, box.upperBound.y};
}

bool collidersOverlap(const Collider2D& a, const Collider2D& b) {
  Vec2 alo, ahi, blo, bhi;
  a.bounds(alo, ahi);
  b.bounds(blo, bhi);
  if (ahi.x < blo.x || bhi.x < alo.x || ahi.y < blo.y || bhi.y < alo.y) return false;
  return shapesOverlap(a, b);
}

bool shapesOverlap(const Collider2D& a, const Collider2D& b) {
  auto shapeOf = [](const Collider2D& c, b2CircleShape& circle, b2PolygonShape& poly) -> const b2Shape* {
    if (c.isCircleCollider()) {
      circle = circleShape(static_cast<const CircleCollider2D&>(c));
      return &circle;
    }
    poly = boxShape(static_cast<const BoxCollider2D&>(c));
    return &poly;
  };
  b2CircleShape ca, cb;
  b2PolygonShape pa, pb;
  const b2Shape* sa = shapeOf(a, ca, pa);
  const b2Shape* sb = shapeOf(b, cb, pb);
  return b2TestOverlap(sa, 0, sb, 0, worldXf(a), worldXf(b));
}

// ---- Camera ----

void Camera::describe(Fields& f) {
  f.field("orthographicSize", orthographicSize);
  f.field("background", background);
}

float Camera::halfWidth() const {
  const World& w = world();
  return orthographicSize * static_cast<float>(w.screenWidth) / static_cast<float>(std::max(1, w.screenHeight));
}

Vec3 Camera::screenToWorld(float px, float py) const {
  const World& w = world();
  Vec3 c = transform().position();
  float hw = halfWidth();
  float x = c.x - hw + 2 * hw * px / static_cast<float>(std::max(1, w.screenWidth));
  float y = c.y - orthographicSize + 2 * orthographicSize * py / static_cast<float>(std::max(1, w.screenHeight));
  return {x, y, 0};
}

Vec2 Camera::worldToScreen(const Vec3& p) const {
  const World& w = world();
  Vec3 c = transform().position();
  float hw = halfWidth();
  return {(p.x - (c.x - hw)) / (2 * hw) * static_cast<float>(w.screenWidth),
          (p.y - (c.y - orthographicSize)) / (2 * orthographicSize) * static_cast<float>(w.screenHeight)};
}

}  // namespace engine
