// The draw list: everything drawable on the active objects, back to front.
#include <algorithm>
#include <functional>

#include "platform/engine/World.h"

namespace engine {

std::vector<Drawable> World::drawList() const {
  std::vector<Drawable> out;
  drawList(out);
  return out;
}

void World::drawList(std::vector<Drawable>& out) const {
  refreshLists();
  out.clear();
  out.reserve(lists_.drawn.size());
  size_t seq = 0;
  for (Component* c : lists_.drawn) {
    if (!c->enabled()) continue;
    ++seq;
    const GameObject& o = c->gameObject();
    if (c->kinds_ & Component::kSprite) {
      auto* sr = static_cast<SpriteRenderer*>(c);
      if (sr->sprite())
        out.push_back({Drawable::Kind::Sprite, &o, sr, layers_.index(sr->sortingLayer, sr->layerSeen_),
                       sr->sortingOrder, seq});
    } else if (c->kinds_ & Component::kText) {
      auto* tl = static_cast<TextLabel*>(c);
      if (!tl->text.empty())
        out.push_back({Drawable::Kind::Text, &o, tl, layers_.index(tl->sortingLayer, tl->layerSeen_),
                       tl->sortingOrder, seq});
    } else {
      auto* ps = static_cast<ParticleSystem*>(c);
      int layer = layers_.index(ps->sortingLayer, ps->layerSeen_);
      for (auto& p : ps->particles())
        out.push_back({Drawable::Kind::Particle, &o, ps, layer, ps->sortingOrder, seq, &p});
    }
  }
  // A total order, so that a sort needs no buffer: the sequence tells components apart, and the
  // particles of one system, which share it, keep the order they have in the system.
  std::sort(out.begin(), out.end(), [](const Drawable& a, const Drawable& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.sequence != b.sequence) return a.sequence < b.sequence;
    return std::less<const Particle*>()(a.particle, b.particle);
  });
}

}  // namespace engine
