#include "platform/engine/Broadphase.h"

#include <box2d/b2_dynamic_tree.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace engine {

namespace {
bool finite(const Broadphase::Item& it) {
  return std::isfinite(it.lo.x) && std::isfinite(it.lo.y) && std::isfinite(it.hi.x) && std::isfinite(it.hi.y);
}
bool boxesTouch(const Broadphase::Item& a, const Broadphase::Item& b) {
  return !(a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y);
}
}  // namespace

// Proxies live from tick to tick, so a collider that moves a little is not reinserted.
struct Broadphase::Impl {
  struct Proxy {
    int32_t id;
    uint64_t seen;
    b2Vec2 lastLower;
  };
  b2DynamicTree tree;
  std::unordered_map<const Collider2D*, Proxy> proxies;
  std::vector<int> itemOfProxy;  // by proxy id, for this pass; -1 for none
  // This pass's proxies with their items, and the items with bounds that are not finite numbers
  // (compared with every item); kept between passes so that a pass allocates nothing.
  std::vector<std::pair<int32_t, size_t>> placed;
  std::vector<size_t> odd;
  uint64_t pass = 0;

  struct Query {
    Impl* impl;
    const std::vector<Item>* items;
    size_t self;
    std::vector<std::pair<size_t, size_t>>* out;
    bool QueryCallback(int32_t proxy) {
      int j = impl->itemOfProxy[static_cast<size_t>(proxy)];
      if (j < 0 || static_cast<size_t>(j) == self) return true;
      const Item& other = (*items)[static_cast<size_t>(j)];
      size_t k = static_cast<size_t>(j);
      if (other.body && k < self) return true;  // found from the other side too: count it once
      if (!boxesTouch((*items)[self], other)) return true;
      out->push_back(self < k ? std::make_pair(self, k) : std::make_pair(k, self));
      return true;
    }
  };
};

Broadphase::Broadphase() : impl_(std::make_unique<Impl>()) {}
Broadphase::~Broadphase() = default;

void Broadphase::clear() {
  for (auto& [c, p] : impl_->proxies) impl_->tree.DestroyProxy(p.id);
  impl_->proxies.clear();
}

void Broadphase::overlappingPairs(const std::vector<Item>& items,
                                  std::vector<std::pair<size_t, size_t>>& out) {
  Impl& m = *impl_;
  ++m.pass;
  out.clear();
  // A few colliders (a scene at rest has a dozen or so) are compared pair by pair, which costs
  // less than keeping a tree; the tree takes over when there are more.
  if (items.size() <= kFewColliders) {
    if (!m.proxies.empty()) clear();
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t j = i + 1; j < items.size(); ++j)
        if ((items[i].body || items[j].body) && boxesTouch(items[i], items[j])) out.push_back({i, j});
    return;
  }
  std::vector<size_t>& odd = m.odd;
  std::vector<std::pair<int32_t, size_t>>& placed = m.placed;
  odd.clear();
  placed.clear();
  placed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (!finite(it)) {
      odd.push_back(i);
      continue;
    }
    b2AABB box;
    box.lowerBound.Set(it.lo.x, it.lo.y);
    box.upperBound.Set(it.hi.x, it.hi.y);
    auto found = m.proxies.find(it.collider);
    if (found == m.proxies.end()) {
      int32_t id = m.tree.CreateProxy(box, it.collider);
      found = m.proxies.emplace(it.collider, Impl::Proxy{id, 0, box.lowerBound}).first;
    } else {
      // The step just taken predicts the next, so a steady fall stays inside its fattened box.
      m.tree.MoveProxy(found->second.id, box, box.lowerBound - found->second.lastLower);
      found->second.lastLower = box.lowerBound;
    }
    found->second.seen = m.pass;
    placed.push_back({found->second.id, i});
  }
  for (auto it = m.proxies.begin(); it != m.proxies.end();) {
    if (it->second.seen != m.pass) {
      m.tree.DestroyProxy(it->second.id);
      it = m.proxies.erase(it);
    } else {
      ++it;
    }
  }
  std::fill(m.itemOfProxy.begin(), m.itemOfProxy.end(), -1);
  for (auto [id, i] : placed) {
    if (static_cast<size_t>(id) >= m.itemOfProxy.size())
      m.itemOfProxy.resize(static_cast<size_t>(id) + 1, -1);
    m.itemOfProxy[static_cast<size_t>(id)] = static_cast<int>(i);
  }

  for (auto [id, i] : placed) {
    if (!items[i].body) continue;
    b2AABB box;
    box.lowerBound.Set(items[i].lo.x, items[i].lo.y);
    box.upperBound.Set(items[i].hi.x, items[i].hi.y);
    Impl::Query q{&m, &items, i, &out};
    m.tree.Query(&q, box);
  }
  for (size_t i : odd)
    for (size_t j = 0; j < items.size(); ++j) {
      if (j == i || (!items[i].body && !items[j].body)) continue;
      if (finite(items[j]) || j > i) {
        if (boxesTouch(items[i], items[j]))
          out.push_back(i < j ? std::make_pair(i, j) : std::make_pair(j, i));
      }
    }
}

}  // namespace engine
