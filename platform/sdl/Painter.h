#pragma once
// Triangles over SDL_RenderGeometry: pictures placed as quads, fills, and the flat or shaded
// shapes the video view is drawn from. A frame is recorded first and drawn at its end, whole or
// only where it differs from the frame before; consecutive pieces with one texture, mode and
// clip go out in one call.
#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/sdl/Quad.h"
#include "platform/sdl/VideoLayout.h"

namespace platform {

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer);

  // `blend` false: the picture replaces what lies behind it (opaque pictures drawn at full alpha);
  // `nearest`: sampled with the nearest texel rather than filtered. A texture's pixels must not
  // change once it has been drawn: a picture that changes is a new texture.
  void quad(SDL_Texture* texture, const Quad& q, SDL_Color color, bool blend = true, bool nearest = false);
  void rect(const RectF& r, SDL_Color top, SDL_Color bottom);
  void rect(const RectF& r, SDL_Color color) { rect(r, color, color); }
  void circle(float cx, float cy, float radius, SDL_Color color, int segments = 32);
  // A star of `points` tips between the two radii, lighter at its centre.
  void star(float cx, float cy, float outer, float inner, int points, float turnDeg, SDL_Color centre,
            SDL_Color tips);
  // A thick straight line.
  void line(float x0, float y0, float x1, float y1, float width, SDL_Color color);
  // The whole target in one colour, whatever the clip.
  void clear(SDL_Color color);
  // A rectangle of one colour that replaces what lies behind it.
  void fill(SDL_Color color, const SDL_Rect& area);
  // What is drawn from here on is cut to `area`; null: the whole target.
  void clip(const SDL_Rect* area);

  enum class Redraw { Whole, Changed };
  struct Drawn {
    bool whole = false;
    double pixels = 0;  // pixels redrawn: the target's, or the changed rectangles'
    int rects = 0;      // changed rectangles drawn (0 when whole)
    double target = 0;  // the target's pixels
  };
  // Draws the frame recorded since the last call and starts the next. `Changed` redraws only the
  // rectangles where this frame's pieces differ from the last one's, which the target must still
  // hold; it draws the whole frame when there is no last frame, the target's size changed or most
  // of it changed, and always on SDL's own software renderer. Nothing changed: nothing is drawn.
  Drawn finishFrame(Redraw how);

  // The most rectangles a changed frame is redrawn in.
  static constexpr int kMaxRects = 4;

 private:
  struct Piece {
    SDL_Texture* texture = nullptr;
    uint64_t textureId = 0;  // the same texture pointer may be a new texture in a later frame
    bool blend = true, nearest = false, clears = false;
    SDL_Rect clip{};  // w < 0: the whole target
    uint32_t firstVertex = 0, vertices = 0, firstIndex = 0, indices = 0;
    SDL_Rect bounds{};  // the pixels it can touch
    uint64_t key = 0;   // a digest of all of the above but the pointer and the bounds
  };
  struct Frame {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;  // counted from the piece's first vertex
    std::vector<Piece> pieces;
    int w = 0, h = 0;
    void reset() {
      vertices.clear();
      indices.clear();
      pieces.clear();
    }
  };

  uint64_t textureId(SDL_Texture* texture);
  void begin(SDL_Texture* texture, bool blend, bool nearest);
  void vertex(float x, float y, SDL_Color c, float u = 0, float v = 0);
  void index(int i) { now_.indices.push_back(i); }
  void end();
  bool same(const Piece& a, const Piece& b) const;
  bool changedRects(std::vector<SDL_Rect>& rects);
  void drawPieces(const SDL_Rect* region);
  void send();

  SDL_Renderer* renderer_;
  bool cutsExactly_ = true;  // a piece cut by a clip draws the same pixels there as uncut
  SDL_Rect clip_{0, 0, -1, -1};
  Frame now_, last_;
  bool haveLast_ = false;
  // The batch being drawn.
  const Piece* batchOf_ = nullptr;
  SDL_Rect batchClip_{};
  std::vector<SDL_Vertex> batchVertices_;
  std::vector<int> batchIndices_;
  std::vector<char> keptNow_, keptLast_;
  std::vector<int> trace_;
  std::unordered_map<const SDL_Texture*, uint64_t> ids_;
  uint64_t nextId_ = 0;
};

}  // namespace platform
