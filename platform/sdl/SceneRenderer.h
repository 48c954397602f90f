#pragma once
// Draws the world's draw list through its main camera into the game area: sprites, texts and
// particles back to front, each with its tint, alpha, rotation, scale and flips.
#include <SDL.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/World.h"
#include "platform/sdl/Layout.h"
#include "platform/sdl/Painter.h"
#include "platform/sdl/Picture.h"
#include "platform/sdl/Quad.h"
#include "platform/sdl/TextCache.h"

namespace platform {

class SceneRenderer {
 public:
  using LogFn = std::function<void(const std::string&)>;
  SceneRenderer(SDL_Renderer* renderer, LogFn log);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the window (the bars stay black), fills the area with the camera's background and
  // draws the world, into the painter's frame (drawn when the painter's frame ends). Without a camera the
  // area stays black. Pictures are held at the size they are drawn at (uploaded again when they are drawn
  // larger), those behind an opaque picture that covers the area are neither drawn nor loaded, and at a scene
  // change the pictures the new scene does not show are let go.
  void draw(engine::World& world, const Viewport& area);
  // A font file for a resource path, looked up once.
  std::string fontFile(engine::World& world, const std::string& path);

  Painter& painter() { return painter_; }
  TextCache& text() { return text_; }

  struct Stats {
    size_t drawn = 0;          // last frame: pictures, texts and particles drawn
    size_t pictures = 0;       // last frame: of those, pictures and particles (not a cover's fill)
    size_t hidden = 0;         // last frame: skipped behind an opaque picture covering the area
    double blendedPixels = 0;  // last frame: screen pixels drawn with blending
    double opaquePixels = 0;   // last frame: and without
    size_t textures = 0;       // pictures held
    size_t textureBytes = 0;   // their pixels at 4 bytes each
    size_t sourceBytes = 0;    // what they would take at their own size
    size_t uploads = 0;        // pictures decoded and uploaded so far
    size_t decodedAhead = 0;   // of those, decoded behind a cover before they showed
  };
  const Stats& stats() const { return stats_; }
  // The size a picture file is held at; zero when it is not held.
  PixelSize heldSize(const std::string& file) const;

 private:
  struct Loaded {
    SDL_Texture* texture = nullptr;  // null: cannot be read
    PixelSize size;                  // the whole picture at the scale it is uploaded at
    PixelSize source;                // the file's own
    PictureShare part;               // what the texture holds of it (see DecodedPicture)
    size_t bytes = 0;                // the texture's pixels at 4 bytes each
    bool opaque = false;
    bool uniform = false;  // one colour all over: drawn as a fill when it covers the area
    SDL_Color colour{};
    uint64_t lastUsed = 0;
  };
  // One thing to draw this frame, placed on screen.
  struct Item {
    const engine::Drawable* drawable = nullptr;
    engine::SpriteRef sprite;  // null for texts
    Quad quad{};
    SDL_Color color{};
    float drawnW = 0, drawnH = 0;  // screen pixels along the picture's sides
    PixelSize oneToOne;            // whole pixels it spans when it is not turned (see oneToOneSize)
    Loaded* held = nullptr;
  };

  // Pictures decoding on helpers while a cover hides them; those not taken yet stay decoded.
  struct Ahead {
    std::vector<PictureJob> jobs;
    std::atomic<bool> stop{false};  // set when nothing of it will be asked for
    std::future<void> done;
  };
  std::vector<PictureJob> jobsFor(std::vector<Item>& items, size_t from, size_t to, bool drawing);
  void decodeAhead(std::vector<Item>& items, size_t cover);
  void takeAhead(std::vector<PictureJob>& jobs);
  void dropAhead();

  bool place(engine::World& world, const engine::Drawable& d, const Projection& proj, Item& item);
  size_t coverIndex(std::vector<Item>& items);
  void load(std::vector<Item>& items, size_t from, size_t to);
  void letGoOfOtherScenes(engine::World& world, const std::vector<engine::Drawable>& list);
  void drawText(engine::World& world, const engine::Drawable& d, const Projection& proj);
  void count(const Quad& q, bool blended);
  void paint(const Item& it);
  void fill(SDL_Color colour, const SDL_Rect& area);
  void once(const std::string& key, const std::string& line);
  void evictUnused();
  void release(std::map<std::string, Loaded>::iterator it);
  Loaded* held(const engine::SpriteRef& sprite);

  SDL_Renderer* renderer_;
  LogFn log_;
  Painter painter_;
  TextCache text_;
  std::map<std::string, Loaded> textures_;
  std::vector<engine::Drawable> drawables_;  // this frame's draw list; its room kept between frames
  std::vector<Item> items_;
  struct HeldSprite {
    engine::SpriteRef keep;
    Loaded* loaded = nullptr;
  };
  std::unordered_map<const engine::Sprite*, HeldSprite> bySprite_;  // emptied whenever textures_ changes
  const engine::ParticleSystem* particles_ = nullptr;               // the last system placed, this frame
  std::string particleName_;
  std::shared_ptr<const engine::Sprite> particleSprite_;
  std::unique_ptr<Ahead> ahead_;
  uint64_t frame_ = 0;
  std::string scene_;
  std::map<std::string, std::string> fonts_;
  std::set<std::string> reported_;
  Viewport area_;
  Stats stats_;
};

}  // namespace platform
