#pragma once
// What changed between two frames drawn as ordered lists of pieces. Pure arithmetic, testable
// without a display.
#include <SDL_rect.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

// Marks the pieces of two ordered lists (n and m long) that stay the same in the same order, a
// longest such run (Myers' difference): a pixel that no unmarked piece of either list touches is
// drawn by the same pieces in the same order in both frames, so it did not change. False when
// more than `maxChanges` pieces come and go. `trace` is scratch room kept between calls.
template <class Same>
bool keptInOrder(int n, int m, Same same, int maxChanges, std::vector<char>& keptA, std::vector<char>& keptB,
                 std::vector<int>& trace) {
  keptA.assign(static_cast<size_t>(n), 0);
  keptB.assign(static_cast<size_t>(m), 0);
  int head = 0;
  while (head < n && head < m && same(head, head)) keptA[head] = keptB[head] = 1, ++head;
  int tail = 0;
  while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
    keptA[n - 1 - tail] = keptB[m - 1 - tail] = 1, ++tail;
  const int a0 = head, b0 = head, an = n - head - tail, bn = m - head - tail;
  if (an == 0 || bn == 0) return an + bn <= maxChanges;
  const int most = std::min(maxChanges, an + bn);
  // Round d keeps the furthest x reached on each diagonal k = x - y, k from -d to d; the rounds
  // are kept one after the other in `trace` to walk the way back.
  trace.clear();
  std::vector<int> v(static_cast<size_t>(2 * most + 3), 0);
  const int mid = most + 1;
  auto at = [&](int k) -> int& {
    const int i = mid + k;
    return v[static_cast<size_t>(i)];
  };
  std::vector<size_t> roundStart;
  for (int d = 0; d <= most; ++d) {
    roundStart.push_back(trace.size());
    for (int k = -d - 1; k <= d + 1; ++k) trace.push_back(at(k));
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      int y = x - k;
      while (x < an && y < bn && same(a0 + x, b0 + y)) ++x, ++y;
      at(k) = x;
      if (x < an || y < bn) continue;
      // Back from the end: each round's step, then the pieces it slid over unchanged.
      for (int r = d; r >= 0; --r) {
        const int* before = &trace[roundStart[static_cast<size_t>(r)]] + (r + 1);  // k = 0 of round r
        const int kk = x - y;
        const int prevK = (kk == -r || (kk != r && before[kk - 1] < before[kk + 1])) ? kk + 1 : kk - 1;
        const int prevX = before[prevK], prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
          --x, --y;
          keptA[a0 + x] = keptB[b0 + y] = 1;
        }
        x = prevX, y = prevY;
      }
      return true;
    }
  }
  return false;
}

// Rectangles in `rects` made into at most `most` that overlap none of the others and cover all
// of them: overlapping ones are joined, then the pair whose join adds the least area, until few
// enough are left.
inline void joinRects(std::vector<SDL_Rect>& rects, int most) {
  auto join = [](const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
  };
  auto area = [](const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; };
  rects.erase(
      std::remove_if(rects.begin(), rects.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
      rects.end());
  // Many small ones (a shower of particles) would take long to pair off: one rectangle holds them.
  constexpr size_t kMany = 48;
  if (rects.size() > kMany) {
    SDL_Rect all = rects.front();
    for (const SDL_Rect& r : rects) all = join(all, r);
    rects.assign(1, all);
  }
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (SDL_HasIntersection(&rects[i], &rects[j])) {
          rects[i] = join(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
    if (joined || rects.size() <= static_cast<size_t>(std::max(most, 1))) continue;
    size_t bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        int64_t added = area(join(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (added < best) best = added, bi = i, bj = j;
      }
    rects[bi] = join(rects[bi], rects[bj]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    joined = true;
  }
}

}  // namespace platform
