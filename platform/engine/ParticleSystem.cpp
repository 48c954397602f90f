// Particles emitted, moved and aged on the frame tick.
#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void ParticleSystem::awake() {
  if (playOnAwake) play();
}

void ParticleSystem::describe(Fields& f) {
  ENGINE_FIELD(f, sprite);
  ENGINE_FIELD(f, emissionRate);
  ENGINE_FIELD(f, lifetime);
  ENGINE_FIELD(f, speed);
  ENGINE_FIELD(f, direction);
  ENGINE_FIELD(f, spread);
  ENGINE_FIELD(f, gravity);
  ENGINE_FIELD(f, size);
  ENGINE_FIELD(f, spinSpeed);
  ENGINE_FIELD(f, area);
  ENGINE_FIELD(f, fade);
  ENGINE_FIELD(f, playOnAwake);
  ENGINE_FIELD(f, loop);
  ENGINE_FIELD(f, duration);
  ENGINE_FIELD(f, maxParticles);
  ENGINE_FIELD(f, color);
  ENGINE_FIELD(f, sortingLayer);
  ENGINE_FIELD(f, sortingOrder);
  // The live state is offered only outside loading, and through local copies, so nothing written
  // to them reaches the system.
  if (!f.loading()) {
    bool playing = emitting_;
    int count = static_cast<int>(particles_.size());
    f.field("isPlaying", playing);
    f.field("particleCount", count);
  }
}

// Restarts the duration count even when already emitting; living particles and the fraction in
// carry_ are kept.
void ParticleSystem::play() {
  emitting_ = true;
  emitted_ = 0;
}

// Without clear, living particles go on moving and ageing in update until their lifetime ends.
void ParticleSystem::stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::emit(int count) {
  auto& rnd = world().random();
  Vec3 origin = transform().position();
  Vec3 s = transform().lossyScale();
  // Particles beyond maxParticles are dropped, not owed: update has already taken them out of
  // carry_.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // The area holds half extents, stretched by the world scale: area.x of 2 at scale 1.5 spawns
    // up to 3 units either side of the origin.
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
    // Velocity changes before position, so this tick's gravity already counts in this tick's move.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += spinSpeed * dt;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  if (!emitting_) return;
  // The fraction of a particle left over is carried between frames: at rate 10 with ticks of 0.04
  // s, carry_ reaches 0.4, 0.8, then 1.2, so the third tick emits one and keeps 0.2.
  carry_ += emissionRate * dt;
  int n = static_cast<int>(carry_);
  carry_ -= static_cast<float>(n);
  emit(n);
  emitted_ += dt;
  if (!loop && emitted_ >= duration) emitting_ = false;
}

}  // namespace engine
