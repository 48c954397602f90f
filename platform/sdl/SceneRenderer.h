#pragma once
// Draws the world's draw list through its main camera into the game area: sprites, texts and
// particles back to front, each with its tint, alpha, rotation, scale and flips.
#include <SDL.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/sdl/Layout.h"
#include "platform/sdl/Painter.h"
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
  // draws the world. Without a camera the area stays black.
  void draw(engine::World& world, const Viewport& area);
  // The texture of an image file, loaded once; null when it cannot be read.
  SDL_Texture* texture(const std::string& file);
  // Loads the textures of these files that are not loaded yet, decoding them side by side, so a
  // new scene's pictures do not hold up its first frame one after another.
  void prefetch(const std::vector<std::string>& files);
  // A font file for a resource path, looked up once.
  std::string fontFile(engine::World& world, const std::string& path);

  Painter& painter() { return painter_; }
  TextCache& text() { return text_; }
  size_t lastDrawn() const { return drawn_; }

 private:
  void drawSprite(const engine::Drawable& d, const Projection& proj);
  void drawText(engine::World& world, const engine::Drawable& d, const Projection& proj);
  void drawParticle(engine::World& world, const engine::Drawable& d, const Projection& proj);
  void once(const std::string& key, const std::string& line);
  void prefetchFor(engine::World& world, const std::vector<engine::Drawable>& list);
  SDL_Texture* adopt(const std::string& file, SDL_Surface* surface);

  SDL_Renderer* renderer_;
  LogFn log_;
  Painter painter_;
  TextCache text_;
  struct Loaded {
    SDL_Texture* texture = nullptr;  // null: cannot be read
    uint64_t lastUsed = 0;
  };
  void evictUnused();
  std::map<std::string, Loaded> textures_;
  uint64_t frame_ = 0;
  std::map<std::string, std::string> fonts_;
  std::set<std::string> reported_;
  Viewport area_;
  size_t drawn_ = 0;
};

}  // namespace platform
