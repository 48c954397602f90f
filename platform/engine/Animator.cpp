// Named states, each a list of sprites at a frame rate.
#include <algorithm>
#include <cmath>

#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void Animator::describe(Fields& f) {
  ENGINE_FIELD(f, states);
  ENGINE_FIELD(f, initial);
  ENGINE_FIELD(f, speed);
  if (f.loading()) {
    // Emptied first, so loading again replaces the earlier states instead of adding to them.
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
    // Written out from a copy and not read back: loading leaves the current state alone, and awake
    // starts the one named by initial.
    std::string cur = current_;
    f.field("current", cur);
  }
}

void Animator::awake() {
  if (!initial.empty()) play(initial);
}

const Animator::State* Animator::find(const std::string& n) const {
  // With duplicate names the first state wins. The pointer goes into parsed_, so it holds only
  // until the next load rebuilds that list.
  for (auto& s : parsed_)
    if (s.name == n) return &s;
  return nullptr;
}

// The name is stored even when no state matches; update then does nothing and the sprite stays as
// it was. A start point becomes seconds: 0.5 of 8 frames at 10 fps gives 0.4 s, which is frame 4.
// A start point of 1 gives index 8, which wraps to frame 0 in a loop and otherwise holds frame 7.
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
  // The last frame gets its full time: 4 frames at 8 fps show the last one from 0.375 s but finish
  // at 0.5 s.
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
  // Sets the sprite only when the frame's path differs, so ticks within one frame don't set it
  // again.
  if (sr && sr->spritePath() != s->frames[idx]) sr->setSprite(s->frames[idx]);
}

}  // namespace engine
