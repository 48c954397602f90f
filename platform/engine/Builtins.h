#pragma once
// The built-in components: drawing, text, sound, particles, animation, physics, camera.
#include <string>
#include <vector>

#include "platform/engine/CameraView.h"
#include "platform/engine/Component.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SortingLayers.h"

namespace engine {

class SpriteRenderer : public Component {
 public:
  SpriteRenderer() = default;
  SpriteRenderer(Color c) : color(c) {}
  void awake() override;
  void describe(Fields& f) override;

  // Path of the current sprite ("" for none); setting it loads it (missing: none).
  const std::string& spritePath() const { return spritePath_; }
  void setSprite(const std::string& path);
  void setSprite(SpriteRef s);
  const SpriteRef& sprite() const { return sprite_; }

  Color color;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  bool flipX = false, flipY = false;

 private:
  friend class World;
  mutable SortingLayers::Remembered layerSeen_;
  std::string spritePath_;
  SpriteRef sprite_;
  bool loaded_ = false;
};

class TextLabel : public Component {
 public:
  void describe(Fields& f) override;
  std::string text;
  std::string font = "Fonts/DejaVuSans-Bold";
  float size = 0.5f;  // letter height in world units
  Color color;
  Color outlineColor{0, 0, 0, 0};
  std::string alignment = "center";  // left, center, right
  std::string sortingLayer = "Default";
  int sortingOrder = 0;

 private:
  friend class World;
  mutable SortingLayers::Remembered layerSeen_;
};

class SoundLedger;

class AudioSource : public Component {
 public:
  void awake() override;
  void onDestroy() override;
  void onDisable() override;
  void describe(Fields& f) override;

  void setClip(const std::string& path);
  void setClip(ClipRef c);
  const ClipRef& clip() const { return clip_; }
  const std::string& clipPath() const { return clipPath_; }
  // Length of the clip in seconds, 0 without one.
  double clipLength() const;

  void play();
  void playOneShot(const ClipRef& c, float volumeScale = 1.0f);
  void playOneShot() { playOneShot(clip_); }
  // Stops everything playing on this source, one-shots included.
  void stop();
  bool isPlaying() const;
  // Play position of the main clip in seconds; setting it restarts the clip from there.
  double time() const;
  void setTime(double t);

  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

 private:
  std::string clipPath_;
  ClipRef clip_;
};

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0, life = 1, size = 1, rotation = 0;
};

class ParticleSystem : public Component {
 public:
  void awake() override;
  void update() override;
  void describe(Fields& f) override;

  void play();
  void stop(bool clear = false);
  bool isPlaying() const { return emitting_; }
  void emit(int count);
  const std::vector<Particle>& particles() const { return particles_; }

  std::string sprite;
  float emissionRate = 10.0f;  // particles per second
  float lifetime = 2.0f;
  float speed = 1.0f;
  float direction = 90.0f;  // degrees, 90 is up
  float spread = 30.0f;     // degrees either side
  float gravity = 0.0f;     // units/s^2 downward
  float size = 1.0f;        // scale of the sprite
  float spinSpeed = 0.0f;   // degrees per second
  Vec3 area{0, 0, 0};       // emission box half-extents
  bool fade = true;
  bool playOnAwake = false;
  bool loop = true;
  float duration = 1.0f;  // seconds of emission when not looping
  int maxParticles = 500;
  Color color;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;

 private:
  friend class World;
  mutable SortingLayers::Remembered layerSeen_;
  std::vector<Particle> particles_;
  bool emitting_ = false;
  float carry_ = 0;
  float emitted_ = 0;
};

class Animator : public Component {
 public:
  struct State {
    std::string name;
    std::vector<std::string> frames;
    float fps = 10;
    bool loop = true;
  };
  void awake() override;
  void update() override;
  void describe(Fields& f) override;

  // Starts a state; `normalizedTime` 0..1 picks the point of its cycle to start from.
  void play(const std::string& state, float normalizedTime = 0.0f);
  const std::string& current() const { return current_; }
  bool finished() const;

  nlohmann::json states = nlohmann::json::array();  // [{"name":..,"frames":[..],"fps":..,"loop":..}]
  std::string initial;
  float speed = 1.0f;

 private:
  const State* find(const std::string& n) const;
  std::vector<State> parsed_;
  std::string current_;
  double elapsed_ = 0;
};

class Rigidbody2D : public Component {
 public:
  void describe(Fields& f) override;
  Vec2 velocity;
  float gravityScale = 1.0f;
  float angularVelocity = 0.0f;  // degrees per second
  bool simulated = true;
};

class Collider2D : public Component {
 public:
  void describe(Fields& f) override;
  Vec2 offset;
  bool isTrigger = true;
  // World-space point test against the collider's shape.
  virtual bool overlapPoint(Vec2 p) const = 0;
  // Bounding box in world space (min, max).
  virtual void bounds(Vec2& lo, Vec2& hi) const = 0;
  Rigidbody2D* attachedBody() const;
};

class CircleCollider2D : public Collider2D {
 public:
  void describe(Fields& f) override;
  bool overlapPoint(Vec2 p) const override;
  void bounds(Vec2& lo, Vec2& hi) const override;
  float radius = 0.5f;
  Vec2 worldCenter() const;
  float worldRadius() const;
};

class BoxCollider2D : public Collider2D {
 public:
  void describe(Fields& f) override;
  bool overlapPoint(Vec2 p) const override;
  void bounds(Vec2& lo, Vec2& hi) const override;
  Vec2 size{1, 1};
};

// Keeps the built-ins' registrations in a static link.
void linkBuiltins();

// The shapes alone, for callers that have compared the bounds already.
bool shapesOverlap(const Collider2D& a, const Collider2D& b);

class Camera : public Component {
 public:
  void describe(Fields& f) override;
  float orthographicSize = 7.0f;  // half-height in world units
  Color background{0, 0, 0, 1};
  // Its view over the world's screen, or over a screen of the given size.
  CameraView view() const;
  CameraView view(int width, int height) const;
  // Screen pixels (origin bottom-left) to world and back, over the world's screen.
  Vec3 screenToWorld(float px, float py) const { return view().toWorld(px, py); }
  Vec2 worldToScreen(const Vec3& p) const { return view().toScreen(p); }
  float halfWidth() const { return view().halfWidth(); }
};

}  // namespace engine
