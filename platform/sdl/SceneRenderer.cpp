#include "platform/sdl/SceneRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/sdl/Quad.h"

namespace platform {

namespace {
SDL_Color tint(const engine::Color& c, float alphaScale = 1.0f) {
  return {channelByte(c.r), channelByte(c.g), channelByte(c.b), channelByte(c.a * alphaScale)};
}
}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, LogFn log)
    : renderer_(renderer), log_(std::move(log)), painter_(renderer), text_(renderer, log_) {}

SceneRenderer::~SceneRenderer() {
  for (auto& [file, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

void SceneRenderer::once(const std::string& key, const std::string& line) {
  if (reported_.insert(key).second) log_(line);
}

SDL_Texture* SceneRenderer::adopt(const std::string& file, SDL_Surface* surface) {
  SDL_Texture* t = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
  if (surface) SDL_FreeSurface(surface);
  if (!t) {
    log_("Drawing: cannot read " + file + ": " + (surface ? SDL_GetError() : IMG_GetError()));
  } else {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  textures_[file] = {t, frame_};
  return t;
}

SDL_Texture* SceneRenderer::texture(const std::string& file) {
  auto it = textures_.find(file);
  if (it != textures_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  return adopt(file, IMG_Load(file.c_str()));
}

void SceneRenderer::prefetch(const std::vector<std::string>& files) {
  std::vector<std::string> missing;
  for (const auto& f : files)
    if (!f.empty() && !textures_.count(f) && std::find(missing.begin(), missing.end(), f) == missing.end())
      missing.push_back(f);
  if (missing.size() < 2) return;
  // Decoding is safe off the main thread; making textures is not, so that stays here.
  std::vector<SDL_Surface*> surfaces(missing.size(), nullptr);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < missing.size();) surfaces[i] = IMG_Load(missing[i].c_str());
  };
  size_t helpers =
      std::min<size_t>({missing.size(), std::max(1u, std::thread::hardware_concurrency()), 8}) - 1;
  std::vector<std::thread> pool;
  for (size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (size_t i = 0; i < missing.size(); ++i) adopt(missing[i], surfaces[i]);
}

void SceneRenderer::prefetchFor(engine::World& world, const std::vector<engine::Drawable>& list) {
  std::vector<std::string> files;
  for (const auto& d : list) {
    if (d.kind == engine::Drawable::Kind::Sprite) {
      const auto& sprite = static_cast<const engine::SpriteRenderer*>(d.component)->sprite();
      if (sprite && !textures_.count(sprite->file)) files.push_back(sprite->file);
    } else if (d.kind == engine::Drawable::Kind::Particle) {
      auto* ps = static_cast<const engine::ParticleSystem*>(d.component);
      if (auto sprite = ps->sprite.empty() ? nullptr : world.resources().sprite(ps->sprite);
          sprite && !textures_.count(sprite->file))
        files.push_back(sprite->file);
    }
  }
  prefetch(files);
}

std::string SceneRenderer::fontFile(engine::World& world, const std::string& path) {
  auto it = fonts_.find(path);
  if (it != fonts_.end()) return it->second;
  std::string file = world.resources().fontFile(path);
  if (file.empty()) log_("Text: no font " + path + " in the assets");
  fonts_[path] = file;
  return file;
}

void SceneRenderer::evictUnused() {
  // Pictures of scenes left behind go after a while; a scene coming back loads them again.
  constexpr uint64_t kEvery = 300, kUnusedFor = 600;
  if (frame_ % kEvery != 0) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > kUnusedFor) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void SceneRenderer::draw(engine::World& world, const Viewport& area) {
  ++frame_;
  evictUnused();
  text_.endFrame();
  area_ = area;
  drawn_ = 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (area.empty()) return;
  // Nothing spills into the bars.
  SDL_Rect clip{area.x, area.y, area.w, area.h};
  SDL_RenderSetClipRect(renderer_, &clip);

  engine::Camera* cam = world.mainCamera();
  if (!cam) {
    once("no-camera:" + world.sceneName(), "Drawing: scene " + world.sceneName() + " has no camera");
    return;
  }
  SDL_Color bg = tint(cam->background);
  bg.a = 255;
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderFillRect(renderer_, &clip);

  engine::Vec3 c = cam->gameObject().transform.position();
  Projection proj{c.x, c.y, cam->orthographicSize, area};
  if (!(proj.pixelsPerUnit() > 0)) return;

  const std::vector<engine::Drawable> list = world.drawList();
  prefetchFor(world, list);
  for (const engine::Drawable& d : list) {
    switch (d.kind) {
      case engine::Drawable::Kind::Sprite:
        drawSprite(d, proj);
        break;
      case engine::Drawable::Kind::Text:
        drawText(world, d, proj);
        break;
      case engine::Drawable::Kind::Particle:
        drawParticle(world, d, proj);
        break;
    }
  }
  painter_.flush();
}

void SceneRenderer::drawSprite(const engine::Drawable& d, const Projection& proj) {
  auto* sr = static_cast<const engine::SpriteRenderer*>(d.component);
  const auto& sprite = sr->sprite();
  if (!sprite || sprite->file.empty() || sr->color.a <= 0.0f) return;
  SDL_Texture* tex = texture(sprite->file);
  if (!tex) return;
  const engine::Transform& t = d.object->transform;
  engine::Vec3 p = t.position(), s = t.lossyScale();
  Placement pl;
  pl.x = p.x;
  pl.y = p.y;
  pl.width = sprite->worldWidth();
  pl.height = sprite->worldHeight();
  pl.rotation = t.rotationZ();
  pl.scaleX = s.x;
  pl.scaleY = s.y;
  pl.flipX = sr->flipX;
  pl.flipY = sr->flipY;
  Quad q = placeQuad(proj, pl);
  if (!quadTouches(q, proj.area)) return;
  painter_.quad(tex, q, tint(sr->color));
  ++drawn_;
}

void SceneRenderer::drawText(engine::World& world, const engine::Drawable& d, const Projection& proj) {
  auto* tl = static_cast<const engine::TextLabel*>(d.component);
  if (tl->color.a <= 0.0f) return;
  const engine::Transform& t = d.object->transform;
  engine::Vec3 p = t.position(), s = t.lossyScale();
  float sy = std::fabs(s.y);
  if (sy <= 0.0f || s.x == 0.0f) return;
  std::string file = fontFile(world, tl->font);
  if (file.empty()) return;
  float k = proj.pixelsPerUnit();
  TextAlign align = parseAlign(tl->alignment);
  // Rendered at the size it shows, so text stays sharp at any window size.
  const TextCache::Label* lab =
      text_.label(file, tl->size * k * sy, tl->text, tl->color, tl->outlineColor, align);
  if (!lab) return;
  Placement pl;
  pl.x = p.x;
  pl.y = p.y;
  pl.width = static_cast<float>(lab->w) / (k * sy);
  pl.height = static_cast<float>(lab->h) / (k * sy);
  pl.rotation = t.rotationZ();
  pl.scaleX = s.x;
  pl.scaleY = s.y;
  pl.anchorX = align == TextAlign::Left ? -0.5f : align == TextAlign::Right ? 0.5f : 0.0f;
  // One line sits with its capitals centred on the position; several lines centre as a block.
  pl.anchorY = lab->lines == 1 && lab->h > 0 ? 0.5f - lab->capCentre / static_cast<float>(lab->h) : 0.0f;
  Quad q = placeQuad(proj, pl);
  if (!quadTouches(q, proj.area)) return;
  painter_.quad(lab->texture, q, SDL_Color{255, 255, 255, channelByte(tl->color.a)});
  ++drawn_;
}

void SceneRenderer::drawParticle(engine::World& world, const engine::Drawable& d, const Projection& proj) {
  auto* ps = static_cast<const engine::ParticleSystem*>(d.component);
  const engine::Particle* pt = d.particle;
  if (!pt || ps->sprite.empty()) return;
  auto sprite = world.resources().sprite(ps->sprite);
  if (!sprite) {
    once("particle:" + ps->sprite, "Drawing: no particle sprite " + ps->sprite);
    return;
  }
  SDL_Texture* tex = texture(sprite->file);
  if (!tex) return;
  float fade = ps->fade && pt->life > 0 ? std::clamp(1.0f - pt->age / pt->life, 0.0f, 1.0f) : 1.0f;
  if (ps->color.a * fade <= 0.0f) return;
  Placement pl;
  pl.x = pt->position.x;
  pl.y = pt->position.y;
  pl.width = sprite->worldWidth();
  pl.height = sprite->worldHeight();
  pl.rotation = pt->rotation;
  pl.scaleX = pt->size;
  pl.scaleY = pt->size;
  Quad q = placeQuad(proj, pl);
  if (!quadTouches(q, proj.area)) return;
  painter_.quad(tex, q, tint(ps->color, fade));
  ++drawn_;
}

}  // namespace platform
