/*
 * Records shapes as pieces over shared vertex and index lists, and draws them with SDL when the
 * frame is finished. Each shape calls begin, then vertex and index, then end, which digests the
 * piece and measures its bounds. finishFrame compares the pieces with those of the last frame and
 * redraws them cut to a few changed rectangles, or all at once. Then the two frames swap places,
 * so that what was just drawn is what the next frame is compared with. While drawing, the batch
 * points into the recorded pieces, so nothing may be recorded until it has been sent.
 */
#include "platform/sdl/Painter.h"

#include <cmath>
#include <cstring>

#include "platform/sdl/Damage.h"

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// Beyond this many pieces coming and going the frame is drawn whole rather than compared.
constexpr int kMostChanges = 400;
// A changed area over this share of the target is drawn whole: clearing it all costs less.
constexpr double kWholeShare = 0.8;

// Folds bytes into a running digest, so chained calls cover a piece's parts one after another. A
// multiplication carries a change only towards the higher bits; the shift brings it back down for
// the next word.
uint64_t mix(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 32;
  }
  for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
}  // namespace

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
  // SDL's software renderer copies a scaled picture that a clip cuts from other texels than the
  // same picture uncut, so a frame redrawn in part would show seams there.
  SDL_RendererInfo info;
  // Without a renderer, or when SDL gives no information on it, this is false and finishFrame
  // draws each frame whole.
  cutsExactly_ =
      renderer && SDL_GetRendererInfo(renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
}

// Numbers count upwards and are not given out again, so a piece kept from the last frame cannot
// match a different texture at the same address. No texture is 0.
uint64_t Painter::textureId(SDL_Texture* texture) {
  // SDL may give a new texture the address of one destroyed since, but a new texture's user
  // data is always empty: a texture not marked is numbered anew.
  static char numbered;
  if (!texture) return 0;
  if (SDL_GetTextureUserData(texture) == &numbered) {
    // A marked texture is missing from the map after the clearing below. It falls through to a new
    // number, and its pieces then count as changed once.
    if (auto it = ids_.find(texture); it != ids_.end()) return it->second;
  } else {
    SDL_SetTextureUserData(texture, &numbered);
  }
  // The numbers of textures long gone go now and then; those still drawn get new ones.
  constexpr size_t kMostIds = 4096;
  if (ids_.size() >= kMostIds) ids_.clear();
  // An entry left by a destroyed texture at this address is overwritten, so its number is not
  // inherited.
  return ids_[texture] = ++nextId_;
}

// Opens a piece at the present ends of the shared lists. end() works out the counts from the same
// starts, so one piece must be closed before the next is opened.
void Painter::begin(SDL_Texture* texture, bool blend, bool nearest) {
  Piece p;
  p.texture = texture;
  p.textureId = textureId(texture);
  p.blend = blend;
  // Sampling means nothing without a texture; held at false, it cannot keep flat pieces from
  // sharing a batch.
  p.nearest = texture && nearest;
  p.clip = clip_;
  p.firstVertex = static_cast<uint32_t>(now_.vertices.size());
  p.firstIndex = static_cast<uint32_t>(now_.indices.size());
  now_.pieces.push_back(p);
}

void Painter::vertex(float x, float y, SDL_Color c, float u, float v) {
  now_.vertices.push_back(SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{u, v}});
}

void Painter::end() {
  Piece& p = now_.pieces.back();
  p.vertices = static_cast<uint32_t>(now_.vertices.size()) - p.firstVertex;
  p.indices = static_cast<uint32_t>(now_.indices.size()) - p.firstIndex;
  uint64_t h = 0xcbf29ce484222325ULL;
  const unsigned char flags[3] = {p.blend, p.nearest, p.clears};
  h = mix(h, flags, sizeof flags);
  h = mix(h, &p.textureId, sizeof p.textureId);
  h = mix(h, &p.clip, sizeof p.clip);
  // An SDL_Vertex is two floats, four colour bytes and two floats, 20 bytes with no padding, so
  // its raw bytes can be digested and compared.
  h = mix(h, now_.vertices.data() + p.firstVertex, p.vertices * sizeof(SDL_Vertex));
  h = mix(h, now_.indices.data() + p.firstIndex, p.indices * sizeof(int));
  p.key = h;
  // Rasterisers fill the pixels whose centres are inside: a pixel's margin holds any rounding.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (uint32_t i = 0; i < p.vertices; ++i) {
    const SDL_FPoint& at = now_.vertices[p.firstVertex + i].position;
    // fmin and fmax pass over a NaN. With no usable coordinate the infinite starting values
    // remain, x0 stays above x1, and the piece gets empty bounds below.
    x0 = std::fmin(x0, at.x);
    y0 = std::fmin(y0, at.y);
    x1 = std::fmax(x1, at.x);
    y1 = std::fmax(y1, at.y);
  }
  constexpr float kFar = 1e6f;  // beyond any target, and still a whole number of pixels
  if (p.clears) {
    p.bounds = {0, 0, -1, -1};  // set when the frame ends, from the target's size
  } else if (!(x0 <= x1 && y0 <= y1)) {
    p.bounds = {0, 0, 0, 0};  // nothing, or not a number: draws nothing anyone can see
  } else {
    // For x from 10.2 to 20.5 this gives 9 and 22, thus a width of 13 that covers pixels 9 to 21.
    const int bx0 = static_cast<int>(std::floor(std::fmax(x0, -kFar))) - 1;
    const int by0 = static_cast<int>(std::floor(std::fmax(y0, -kFar))) - 1;
    const int bx1 = static_cast<int>(std::ceil(std::fmin(x1, kFar))) + 1;
    const int by1 = static_cast<int>(std::ceil(std::fmin(y1, kFar))) + 1;
    p.bounds = {bx0, by0, bx1 - bx0, by1 - by0};
  }
}

// Only a negative width means no clip; an area of zero width is a clip that hides what follows.
// Pieces already recorded keep the clip they began with.
void Painter::clip(const SDL_Rect* area) { clip_ = area ? *area : SDL_Rect{0, 0, -1, -1}; }

// The two triangles share the diagonal from the first corner to the third, so the corners must
// come in order around the edge.
void Painter::quad(SDL_Texture* texture, const Quad& q, SDL_Color color, bool blend, bool nearest) {
  begin(texture, blend, nearest);
  for (auto& c : q) vertex(c.p.x, c.p.y, color, c.u, c.v);
  for (int i : {0, 1, 2, 0, 2, 3}) index(i);
  end();
}

void Painter::rect(const RectF& r, SDL_Color top, SDL_Color bottom) {
  begin(nullptr, true, false);
  vertex(r.x, r.y, top);
  vertex(r.x + r.w, r.y, top);
  vertex(r.x + r.w, r.y + r.h, bottom);
  vertex(r.x, r.y + r.h, bottom);
  for (int i : {0, 1, 2, 0, 2, 3}) index(i);
  end();
}

void Painter::fill(SDL_Color color, const SDL_Rect& area) {
  begin(nullptr, false, false);
  color.a = 255;
  const float x0 = static_cast<float>(area.x), y0 = static_cast<float>(area.y);
  const float x1 = static_cast<float>(area.x + area.w), y1 = static_cast<float>(area.y + area.h);
  vertex(x0, y0, color);
  vertex(x1, y0, color);
  vertex(x1, y1, color);
  vertex(x0, y1, color);
  for (int i : {0, 1, 2, 0, 2, 3}) index(i);
  end();
}

// The single vertex only carries the colour to drawPieces, and there are no indices. The mark must
// be set before end(), which puts it in the digest and leaves the bounds to finishFrame.
void Painter::clear(SDL_Color color) {
  begin(nullptr, false, false);
  now_.pieces.back().clears = true;
  color.a = 255;
  vertex(0, 0, color);
  end();
}

// A fan around vertex 0, with the rim at 1 to `segments`. With 32 segments the last triangle is 0,
// 32, 1: (31 + 1) % 32 is 0, which closes the ring.
void Painter::circle(float cx, float cy, float radius, SDL_Color color, int segments) {
  begin(nullptr, true, false);
  vertex(cx, cy, color);
  for (int i = 0; i < segments; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), color);
  }
  for (int i = 0; i < segments; ++i) {
    index(0);
    index(1 + i);
    index(1 + (i + 1) % segments);
  }
  end();
}

// The rim alternates between the two radii: five points make ten vertices 36 degrees apart, with
// the tips at the even ones. Taking off 90 degrees puts the first tip straight up, since y grows
// downwards.
void Painter::star(float cx, float cy, float outer, float inner, int points, float turnDeg, SDL_Color centre,
                   SDL_Color tips) {
  begin(nullptr, true, false);
  vertex(cx, cy, centre);
  int n = points * 2;
  for (int i = 0; i < n; ++i) {
    float a = (turnDeg - 90.0f) * kPi / 180.0f + kPi * static_cast<float>(i) / static_cast<float>(points);
    float r = i % 2 == 0 ? outer : inner;
    vertex(cx + r * std::cos(a), cy + r * std::sin(a), i % 2 == 0 ? tips : centre);
  }
  for (int i = 0; i < n; ++i) {
    index(0);
    index(1 + i);
    index(1 + (i + 1) % n);
  }
  end();
}

// Offsets both ends by half the width along the normal: from (0, 0) to (10, 0) at width 4 the
// normal is (0, 2), and the corners lie at y 2 and -2. A line of no length has no direction and
// would divide by zero, so it records nothing.
void Painter::line(float x0, float y0, float x1, float y1, float width, SDL_Color color) {
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  begin(nullptr, true, false);
  vertex(x0 + nx, y0 + ny, color);
  vertex(x1 + nx, y1 + ny, color);
  vertex(x1 - nx, y1 - ny, color);
  vertex(x0 - nx, y0 - ny, color);
  for (int i : {0, 1, 2, 0, 2, 3}) index(i);
  end();
}

// The arguments cannot be swapped: `a` is looked up in now_ and `b` in last_. Indices count from
// the piece's own first vertex, so a shape still matches when it has moved along in the lists.
bool Painter::same(const Piece& a, const Piece& b) const {
  // The digest first; then every byte, so that two digests that meet by chance change nothing.
  if (a.key != b.key || a.vertices != b.vertices || a.indices != b.indices || a.textureId != b.textureId ||
      a.blend != b.blend || a.nearest != b.nearest || a.clears != b.clears || !sameRect(a.clip, b.clip))
    return false;
  return std::memcmp(&now_.vertices[a.firstVertex], &last_.vertices[b.firstVertex],
                     a.vertices * sizeof(SDL_Vertex)) == 0 &&
         std::memcmp(&now_.indices[a.firstIndex], &last_.indices[b.firstIndex], a.indices * sizeof(int)) == 0;
}

// Collects the bounds of the pieces left without a partner in either frame. A shape that moved
// adds its new place, where it must appear, and its old one, where what lay behind it must return.
// False, with no rectangles added, when keptInOrder gives up.
bool Painter::changedRects(std::vector<SDL_Rect>& rects) {
  const int n = static_cast<int>(now_.pieces.size()), m = static_cast<int>(last_.pieces.size());
  auto same = [&](int i, int j) {
    return this->same(now_.pieces[static_cast<size_t>(i)], last_.pieces[static_cast<size_t>(j)]);
  };
  if (!keptInOrder(n, m, same, kMostChanges, keptNow_, keptLast_, trace_)) return false;
  const SDL_Rect target{0, 0, now_.w, now_.h};
  auto add = [&](const Piece& p) {
    // A piece wholly outside the target or its own clip showed nothing, so it adds no rectangle.
    SDL_Rect r;
    if (SDL_IntersectRect(&p.bounds, &target, &r) && (p.clip.w < 0 || SDL_IntersectRect(&r, &p.clip, &r)))
      rects.push_back(r);
  };
  for (int i = 0; i < n; ++i)
    if (!keptNow_[static_cast<size_t>(i)]) add(now_.pieces[static_cast<size_t>(i)]);
  for (int j = 0; j < m; ++j)
    if (!keptLast_[static_cast<size_t>(j)]) add(last_.pieces[static_cast<size_t>(j)]);
  joinRects(rects, kMaxRects);
  return true;
}

// The first piece's texture and modes hold for the whole batch, since drawPieces lets in only
// pieces that agree with it. With nothing gathered this draws nothing, so callers need not check.
void Painter::send() {
  if (batchOf_ && !batchIndices_.empty()) {
    const Piece& p = *batchOf_;
    if (p.texture) {
      SDL_SetTextureBlendMode(p.texture, p.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_ScaleMode mode = SDL_ScaleModeLinear, want = p.nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
      if (SDL_GetTextureScaleMode(p.texture, &mode) != 0 || mode != want) {
        // The mode is the texture's, set at once: what was queued with the old one goes first.
        SDL_RenderFlush(renderer_);
        SDL_SetTextureScaleMode(p.texture, want);
      }
    } else {
      SDL_SetRenderDrawBlendMode(renderer_, p.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    }
    SDL_RenderGeometry(renderer_, p.texture, batchVertices_.data(), static_cast<int>(batchVertices_.size()),
                       batchIndices_.data(), static_cast<int>(batchIndices_.size()));
  }
  batchOf_ = nullptr;
  batchVertices_.clear();
  batchIndices_.clear();
}

// Draws the recorded pieces in order, cut to `region`, or to the whole target when it is null. A
// piece joins the batch only if it directly follows in the same state; sorting by texture instead
// would change what lies on top.
void Painter::drawPieces(const SDL_Rect* region) {
  const SDL_Rect target{0, 0, now_.w, now_.h};
  bool clipSet = false;
  SDL_Rect setClip{};
  for (const Piece& p : now_.pieces) {
    SDL_Rect cut = region ? *region : target;
    if (p.clip.w >= 0 && !SDL_IntersectRect(&cut, &p.clip, &cut)) continue;
    if (p.clears) {
      // What was recorded before the clear must be drawn before it, or it would land on top of the
      // new background.
      send();
      const SDL_Color& c = now_.vertices[p.firstVertex].color;
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
      if (!region) {
        SDL_RenderClear(renderer_);  // the whole target, whatever the clip
        continue;
      }
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      if (!clipSet || !sameRect(setClip, *region)) SDL_RenderSetClipRect(renderer_, region);
      clipSet = true;
      setClip = *region;
      SDL_RenderFillRect(renderer_, region);
      continue;
    }
    if (region && !SDL_HasIntersection(&p.bounds, &cut)) continue;
    const bool fits = batchOf_ && batchOf_->texture == p.texture && batchOf_->blend == p.blend &&
                      batchOf_->nearest == p.nearest && sameRect(batchClip_, cut);
    if (!fits) {
      send();
      // Set after send(), so the earlier batch goes out under its own clip, and only when it
      // differs from the one in force.
      if (!clipSet || !sameRect(setClip, cut)) SDL_RenderSetClipRect(renderer_, &cut);
      clipSet = true;
      setClip = cut;
      batchOf_ = &p;
      batchClip_ = cut;
    }
    // Shifts the piece's indices to its place in the batch: a second quad behind four vertices
    // turns 0, 1, 2 into 4, 5, 6.
    const int base = static_cast<int>(batchVertices_.size());
    batchVertices_.insert(batchVertices_.end(), now_.vertices.begin() + p.firstVertex,
                          now_.vertices.begin() + p.firstVertex + p.vertices);
    for (uint32_t i = 0; i < p.indices; ++i) batchIndices_.push_back(base + now_.indices[p.firstIndex + i]);
  }
  send();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Painter::Drawn Painter::finishFrame(Redraw how) {
  Drawn drawn;
  if (SDL_GetRendererOutputSize(renderer_, &now_.w, &now_.h) != 0) now_.w = now_.h = 0;
  // This must come before the comparison, which cuts bounds to the target: until now a clear has
  // only the placeholder from end().
  for (Piece& p : now_.pieces)
    if (p.clears) p.bounds = {0, 0, now_.w, now_.h};
  std::vector<SDL_Rect> rects;
  const bool compare =
      how == Redraw::Changed && cutsExactly_ && haveLast_ && last_.w == now_.w && last_.h == now_.h;
  bool whole = !compare || !changedRects(rects);
  double changed = 0;
  for (const SDL_Rect& r : rects) changed += static_cast<double>(r.w) * r.h;
  const double all = static_cast<double>(now_.w) * now_.h;
  // On a target of 1000x500, 500000 pixels, more than 400000 changed ones draw the frame whole.
  if (!whole && changed > kWholeShare * all) whole = true;
  if (whole) {
    drawPieces(nullptr);
    drawn = {true, all, 0, all};
  } else {
    for (const SDL_Rect& r : rects) drawPieces(&r);
    drawn = {false, changed, static_cast<int>(rects.size()), all};
  }
  // Swapping and then clearing keeps the storage of both frames, so recording seldom has to
  // allocate.
  std::swap(now_, last_);
  now_.reset();
  haveLast_ = true;
  clip_ = {0, 0, -1, -1};
  return drawn;
}

}  // namespace platform
