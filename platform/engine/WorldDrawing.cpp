// The draw list: everything drawable on the active objects, back to front.
#include <algorithm>

#include "platform/engine/World.h"

namespace engine {

// Flattens the drawn components into records and sorts them by layer, then order, then place in
// the scene. refreshLists() runs first, so a changed tree is seen. A sprite renderer without a
// sprite and an empty text add no record, while a particle system adds one per particle.
std::vector<Drawable> World::drawList() const {
  refreshLists();
  std::vector<Drawable> out;
  out.reserve(lists_.drawn.size());
  size_t seq = 0;
  for (Component* c : lists_.drawn) {
    if (!c->enabled()) continue;
    ++seq;
    const GameObject& o = c->gameObject();
    if (c->kinds_ & Component::kSprite) {
      auto* sr = static_cast<SpriteRenderer*>(c);
      if (sr->sprite())
        out.push_back(
            {Drawable::Kind::Sprite, &o, sr, layers_.index(sr->sortingLayer), sr->sortingOrder, seq});
    } else if (c->kinds_ & Component::kText) {
      auto* tl = static_cast<TextLabel*>(c);
      if (!tl->text.empty())
        out.push_back({Drawable::Kind::Text, &o, tl, layers_.index(tl->sortingLayer), tl->sortingOrder, seq});
    } else {
      auto* ps = static_cast<ParticleSystem*>(c);
      int layer = layers_.index(ps->sortingLayer);
      for (auto& p : ps->particles())
        out.push_back({Drawable::Kind::Particle, &o, ps, layer, ps->sortingOrder, seq, &p});
    }
  }
  // Particles of one system share layer, order and sequence, so they compare equal and only the
  // stable sort keeps them in their stored order.
  std::stable_sort(out.begin(), out.end(), [](const Drawable& a, const Drawable& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  return out;
}

}  // namespace engine
