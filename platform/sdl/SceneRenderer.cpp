#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include "platform/sdl/Aside.h"
#include "platform/sdl/LargeDecodeLock.h"
#include "platform/sdl/Quad.h"

namespace platform {

namespace {
// Only the alpha is scaled: alpha 0.5 with a scale of 0.5 becomes channelByte(0.25), while the
// colour stays at full strength.
SDL_Color tint(const engine::Color& c, float alphaScale = 1.0f) {
  return {channelByte(c.r), channelByte(c.g), channelByte(c.b), channelByte(c.a * alphaScale)};
}
}  // namespace

// text_ is given log_, not the moved-from parameter. That works because the class declares log_
// ahead of text_, and members are initialised in declaration order.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, LogFn log)
    : renderer_(renderer), log_(std::move(log)), painter_(renderer), text_(renderer, log_) {}

SceneRenderer::~SceneRenderer() {
  dropAhead();
  for (auto& [file, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

// insert() reports true for a new key only, and reported_ is not cleared, so a fault met on each
// frame gives one log line per key.
void SceneRenderer::once(const std::string& key, const std::string& line) {
  if (reported_.insert(key).second) log_(line);
}

// A file that could not be read has an entry with a null texture, so that case has to give zero as
// well as a missing entry.
PixelSize SceneRenderer::heldSize(const std::string& file) const {
  auto it = textures_.find(file);
  return it == textures_.end() || !it->second.texture ? PixelSize{} : it->second.size;
}

void SceneRenderer::release(std::map<std::string, Loaded>::iterator it) {
  if (it->second.texture) {
    SDL_DestroyTexture(it->second.texture);
    stats_.textureBytes -= it->second.bytes;
    stats_.sourceBytes -=
        static_cast<size_t>(it->second.source.w) * static_cast<size_t>(it->second.source.h) * 4;
  }
  textures_.erase(it);
  bySprite_.clear();
}

SceneRenderer::Loaded* SceneRenderer::held(const engine::SpriteRef& sprite) {
  // Looked up by the sprite every frame, by its file name only the first time; the entry keeps
  // the sprite, so no other can take its address while it is there.
  auto [at, added] = bySprite_.try_emplace(sprite.get());
  if (added) {
    auto found = textures_.find(sprite->file);
    at->second = {sprite, found == textures_.end() ? nullptr : &found->second};
  }
  return at->second.loaded;
}

std::vector<PictureJob> SceneRenderer::jobsFor(std::vector<Item>& items, size_t from, size_t to,
                                               bool drawing) {
  // What is missing or held too small for how it is drawn now, one job a file at its largest use.
  std::vector<PictureJob> jobs;
  std::map<std::string, size_t> jobOf;
  for (size_t i = from; i < to; ++i) {
    Item& it = items[i];
    if (!it.sprite) continue;
    Loaded* found = held(it.sprite);
    if (drawing) it.held = nullptr;
    PixelSize source{it.sprite->width, it.sprite->height};
    PixelSize have;
    if (found) {
      Loaded& l = *found;
      if (drawing) l.lastUsed = frame_;
      if (!l.texture) continue;  // could not be read: not tried again
      if (uploadServes(l.size, l.source, it.drawnW, it.drawnH)) {
        if (drawing) it.held = found;
        continue;
      }
      source = l.source;
      have = l.size;
    }
    PixelSize want = uploadSize(source, it.drawnW, it.drawnH, have);
    if (source.w <= 0 || source.h <= 0) want = {};  // size unknown: the file's own
    auto [at, added] = jobOf.try_emplace(it.sprite->file, jobs.size());
    if (added) {
      jobs.push_back({it.sprite->file, want, source, {}, false, it.oneToOne});
      continue;
    }
    PictureJob& job = jobs[at->second];
    if (job.opaqueWant != it.oneToOne) job.opaqueWant = {};  // drawn at two sizes: pixel for pixel at neither
    if (job.want.w > 0)
      job.want = want.w <= 0 ? want : PixelSize{std::max(job.want.w, want.w), std::max(job.want.h, want.h)};
  }
  return jobs;
}

void SceneRenderer::load(std::vector<Item>& items, size_t from, size_t to) {
  std::vector<PictureJob> jobs = jobsFor(items, from, to, true);
  if (jobs.empty()) return;  // everything is held as it is drawn: the steady state
  takeAhead(jobs);
  // Decoding and shrinking run on helpers while this thread waits; making textures is not safe
  // off the main thread, so that stays here.
  {
    std::lock_guard<std::mutex> turn(largeDecodeLock());
    decodePictures(jobs, kHelperThreads ? std::max(1u, std::thread::hardware_concurrency()) : 1);
  }
  for (PictureJob& job : jobs) {
    if (auto old = textures_.find(job.file); old != textures_.end()) release(old);
    DecodedPicture& pic = job.picture;
    SDL_Texture* t = pic.surface ? SDL_CreateTextureFromSurface(renderer_, pic.surface) : nullptr;
    Loaded l;
    l.lastUsed = frame_;
    if (!t) {
      log_("Drawing: cannot read " + job.file + ": " + (pic.surface ? SDL_GetError() : pic.error));
    } else {
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      l.texture = t;
      l.size = pic.size;
      l.part = pic.part;
      l.bytes = static_cast<size_t>(pic.surface->w) * static_cast<size_t>(pic.surface->h) * 4;
      l.source = pic.source;
      l.opaque = pic.opaque;
      l.uniform = pic.uniform;
      l.colour = pic.colour;
      stats_.textureBytes += l.bytes;
      stats_.sourceBytes += static_cast<size_t>(l.source.w) * static_cast<size_t>(l.source.h) * 4;
      ++stats_.uploads;
    }
    if (pic.surface) SDL_FreeSurface(pic.surface);
    pic.surface = nullptr;
    textures_[job.file] = l;
    bySprite_.clear();
  }
  // Uploads replaced entries: every item of the range looks its picture up again.
  for (size_t i = from; i < to; ++i)
    if (items[i].sprite) {
      Loaded* found = held(items[i].sprite);
      items[i].held = found && found->texture ? found : nullptr;
    }
}

// An empty result is remembered as well, so a missing font is looked up and logged once, not for
// each label.
std::string SceneRenderer::fontFile(engine::World& world, const std::string& path) {
  auto it = fonts_.find(path);
  if (it != fonts_.end()) return it->second;
  std::string file = world.resources().fontFile(path);
  if (file.empty()) log_("Text: no font " + path + " in the assets");
  fonts_[path] = file;
  return file;
}

void SceneRenderer::evictUnused() {
  // Pictures unused for a while go; a scene that shows them again loads them again.
  constexpr uint64_t kEvery = 300, kUnusedFor = 600;
  // With a check every 300 frames, a picture last used at frame 100 survives frame 600 (age 500)
  // and goes at frame 900 (age 800). Pictures behind a cover are not stamped by load(), so they
  // age too.
  if (frame_ % kEvery != 0) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Steps on before the release, since erasing a map entry invalidates only the iterator to that
    // entry.
    auto here = it++;
    if (frame_ - here->second.lastUsed > kUnusedFor) release(here);
  }
}

void SceneRenderer::letGoOfOtherScenes(engine::World& world, const std::vector<engine::Drawable>& list) {
  // Everything the new scene can draw stays, shown yet or not; the rest was the old scene's.
  std::set<std::string> keep;
  for (const engine::Drawable& d : list) {
    if (d.kind == engine::Drawable::Kind::Sprite) {
      if (const auto& sprite = static_cast<const engine::SpriteRenderer*>(d.component)->sprite())
        keep.insert(sprite->file);
    } else if (d.kind == engine::Drawable::Kind::Particle) {
      auto* ps = static_cast<const engine::ParticleSystem*>(d.component);
      if (auto sprite = ps->sprite.empty() ? nullptr : world.resources().sprite(ps->sprite))
        keep.insert(sprite->file);
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    auto here = it++;
    // Entries for unreadable files go the same way, so a later scene that shows such a file tries
    // it again.
    if (!keep.count(here->first)) release(here);
  }
}

bool SceneRenderer::place(engine::World& world, const engine::Drawable& d, const Projection& proj,
                          Item& item) {
  item.drawable = &d;
  Placement pl;
  if (d.kind == engine::Drawable::Kind::Sprite) {
    auto* sr = static_cast<const engine::SpriteRenderer*>(d.component);
    const auto& sprite = sr->sprite();
    if (!sprite || sprite->file.empty() || sr->color.a <= 0.0f) return false;
    const engine::Transform& t = d.object->transform;
    engine::Vec3 p = t.position(), s = t.lossyScale();
    item.sprite = sprite;
    item.color = tint(sr->color);
    pl.x = p.x;
    pl.y = p.y;
    pl.width = sprite->worldWidth();
    pl.height = sprite->worldHeight();
    pl.rotation = t.rotationZ();
    pl.scaleX = s.x;
    pl.scaleY = s.y;
    pl.flipX = sr->flipX;
    pl.flipY = sr->flipY;
  } else if (d.kind == engine::Drawable::Kind::Particle) {
    auto* ps = static_cast<const engine::ParticleSystem*>(d.component);
    const engine::Particle* pt = d.particle;
    if (!pt || ps->sprite.empty()) return false;
    if (ps != particles_ || ps->sprite != particleName_) {
      // Every particle of a system is drawn with its one sprite: looked up once for the run of them.
      particles_ = ps;
      particleName_ = ps->sprite;
      particleSprite_ = world.resources().sprite(ps->sprite);
    }
    const auto& sprite = particleSprite_;
    if (!sprite) {
      once("particle:" + ps->sprite, "Drawing: no particle sprite " + ps->sprite);
      return false;
    }
    float fade = ps->fade && pt->life > 0 ? std::clamp(1.0f - pt->age / pt->life, 0.0f, 1.0f) : 1.0f;
    if (ps->color.a * fade <= 0.0f) return false;
    item.sprite = sprite;
    item.color = tint(ps->color, fade);
    pl.x = pt->position.x;
    pl.y = pt->position.y;
    pl.width = sprite->worldWidth();
    pl.height = sprite->worldHeight();
    pl.rotation = pt->rotation;
    pl.scaleX = pt->size;
    pl.scaleY = pt->size;
  } else {
    return true;  // texts are placed when drawn, from their rendered size
  }
  item.quad = placeQuad(proj, pl);
  if (!quadTouches(item.quad, proj.area)) return false;
  // A picture is held for half its scene size at least, so one that grows in from nothing is
  // not uploaded again at every step of its growth.
  constexpr float kLeastScale = 0.5f;
  float k = proj.pixelsPerUnit();
  item.drawnW = pl.width * std::max(std::fabs(pl.scaleX), kLeastScale) * k;
  item.drawnH = pl.height * std::max(std::fabs(pl.scaleY), kLeastScale) * k;
  const bool turned = std::fmod(pl.rotation, 360.0f) != 0.0f;
  if (std::fabs(pl.scaleX) >= kLeastScale && std::fabs(pl.scaleY) >= kLeastScale)
    item.oneToOne = oneToOneSize(turned, item.drawnW, item.drawnH);
  return true;
}

void SceneRenderer::decodeAhead(std::vector<Item>& items, size_t cover) {
  // What shows once the cover goes (the scene behind the fade panel) is decoded meanwhile, at the
  // sizes it will be asked for: from the frontmost picture that would cover the area on its own
  // (the scene's background) up to the cover, so nothing is held that would not be held a few
  // frames later anyway.
  if (ahead_) return;
  size_t from = cover;
  while (from > 0) {
    const Item& it = items[--from];
    if (it.sprite && it.color.a == 255 && quadCovers(it.quad, area_)) break;
  }
  std::vector<PictureJob> jobs = jobsFor(items, from, cover, false);
  if (jobs.empty()) return;
  auto batch = std::make_unique<Ahead>();
  batch->jobs = std::move(jobs);
  batch->done = runAside([b = batch.get()] {
    std::lock_guard<std::mutex> turn(largeDecodeLock());
    decodePictures(b->jobs, kHelperThreads ? std::max(1u, std::thread::hardware_concurrency()) : 1, &b->stop);
  });
  ahead_ = std::move(batch);
}

void SceneRenderer::takeAhead(std::vector<PictureJob>& jobs) {
  if (!ahead_) return;
  auto match = [&](const PictureJob& job) {
    return std::find_if(ahead_->jobs.begin(), ahead_->jobs.end(),
                        [&](const PictureJob& a) { return a.file == job.file && a.decoded; });
  };
  bool wanted = false;
  for (const PictureJob& job : jobs)
    wanted = wanted || std::any_of(ahead_->jobs.begin(), ahead_->jobs.end(),
                                   [&](const PictureJob& a) { return a.file == job.file; });
  if (!wanted) return;
  // Waited for here, before any turn is taken: the helper may still hold it.
  ahead_->done.wait();
  for (PictureJob& job : jobs) {
    auto a = match(job);
    if (a == ahead_->jobs.end()) continue;
    if (job.want == a->want && job.opaqueWant == a->opaqueWant) {
      ++stats_.decodedAhead;
      job.picture = a->picture;
      job.decoded = true;
    } else if (a->picture.surface) {
      SDL_FreeSurface(a->picture.surface);  // drawn at another size by now: decoded again at that size
    }
    a->picture = {};
    a->decoded = false;
  }
  if (std::none_of(ahead_->jobs.begin(), ahead_->jobs.end(), [](const PictureJob& a) { return a.decoded; }))
    ahead_.reset();
}

void SceneRenderer::dropAhead() {
  if (!ahead_) return;
  // A scene change or the end of the run: only the pictures already begun are waited for.
  ahead_->stop = true;
  ahead_->done.wait();
  for (PictureJob& a : ahead_->jobs)
    if (a.picture.surface) SDL_FreeSurface(a.picture.surface);
  ahead_.reset();
}

// Returns the cover's index, or items.size() when there is none.
size_t SceneRenderer::coverIndex(std::vector<Item>& items) {
  // The frontmost opaque picture at full alpha that covers the area hides all behind it. Each
  // candidate is loaded on its own, so a frame under a fade panel waits for that panel only.
  for (size_t i = items.size(); i-- > 0;) {
    Item& it = items[i];
    // These tests need no picture, so they come before the decode.
    if (!it.sprite || it.color.a != 255 || !quadCovers(it.quad, area_)) continue;
    load(items, i, i + 1);
    // Whether a picture is opaque is known only once it is decoded. If it is not, or cannot be
    // read, the search goes on behind it.
    if (it.held && it.held->opaque) return i;
  }
  return items.size();
}

void SceneRenderer::fill(SDL_Color colour, const SDL_Rect& area) {
  painter_.fill(colour, area);
  stats_.opaquePixels += static_cast<double>(area.w) * area.h;
}

void SceneRenderer::count(const Quad& q, bool blended) {
  ++stats_.drawn;
  (blended ? stats_.blendedPixels : stats_.opaquePixels) += quadPixels(q, area_);
}

void SceneRenderer::draw(engine::World& world, const Viewport& area) {
  ++frame_;
  evictUnused();
  text_.endFrame();
  area_ = area;
  stats_.drawn = stats_.hidden = stats_.pictures = 0;
  stats_.blendedPixels = stats_.opaquePixels = 0;
  painter_.clip(nullptr);
  painter_.clear(SDL_Color{0, 0, 0, 255});
  if (area.empty()) return;
  // Nothing spills into the bars.
  SDL_Rect clip{area.x, area.y, area.w, area.h};
  painter_.clip(&clip);

  engine::Camera* cam = world.mainCamera();
  if (!cam) {
    once("no-camera:" + world.sceneName(), "Drawing: scene " + world.sceneName() + " has no camera");
    return;
  }
  Projection proj{cam->view(area.w, area.h), area};
  world.drawList(drawables_);
  const std::vector<engine::Drawable>& list = drawables_;
  if (world.sceneName() != scene_) {
    scene_ = world.sceneName();
    dropAhead();
    letGoOfOtherScenes(world, list);
  }
  items_.clear();
  if (proj.pixelsPerUnit() > 0) {
    for (const engine::Drawable& d : list) {
      // Placed where it is kept; taken back off when it is not drawn.
      if (!place(world, d, proj, items_.emplace_back())) items_.pop_back();
    }
  }
  size_t first = coverIndex(items_);
  const bool covered = first < items_.size();
  if (!covered) {
    first = 0;
    fill(tint(cam->background), clip);
  }
  stats_.hidden = first;
  if (covered) decodeAhead(items_, first);
  if (covered && items_[first].held->uniform) {
    // A cover of one colour (the fade panel) is a fill; black is what the clear left already.
    const Item& cover = items_[first];
    const SDL_Color& k = cover.held->colour;
    auto mul = [](Uint8 a, Uint8 b) { return static_cast<Uint8>((a * b + 127) / 255); };
    SDL_Color c{mul(k.r, cover.color.r), mul(k.g, cover.color.g), mul(k.b, cover.color.b), 255};
    if (c.r || c.g || c.b)
      fill(c, clip);
    else
      stats_.opaquePixels += static_cast<double>(area.w) * area.h;
    ++stats_.drawn;
    ++first;
  }
  load(items_, first, items_.size());
  for (size_t i = first; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (!it.sprite) {
      drawText(world, *it.drawable, proj);
    } else if (it.held) {
      paint(it);
    }
  }
  stats_.textures = textures_.size();
}

void SceneRenderer::paint(const Item& it) {
  Loaded& l = *it.held;
  bool blend = !(l.opaque && it.color.a == 255);
  // An opaque picture held at the size it spans is laid on whole pixels and copied pixel for
  // pixel: a software rasteriser filters a screenful of background for a third of a frame
  // otherwise. It moves by whole pixels, which a picture without see-through edges hides.
  bool exact = l.opaque && it.oneToOne.w > 0 && it.oneToOne == l.size;
  Quad q = it.quad;
  if (exact) {
    float x0 = q[0].p.x, y0 = q[0].p.y, x1 = x0, y1 = y0;
    for (const QuadCorner& c : q) {
      x0 = std::min(x0, c.p.x);
      x1 = std::max(x1, c.p.x);
      y0 = std::min(y0, c.p.y);
      y1 = std::max(y1, c.p.y);
    }
    const float left = std::round(x0), top = std::round(y0);
    const float midX = 0.5f * (x0 + x1), midY = 0.5f * (y0 + y1);
    for (QuadCorner& c : q) {
      c.p.x = c.p.x < midX ? left : left + static_cast<float>(l.size.w);
      c.p.y = c.p.y < midY ? top : top + static_cast<float>(l.size.h);
    }
  }
  if (!l.part.whole()) q = partOf(q, l.part.x0, l.part.y0, l.part.x1, l.part.y1);
  painter_.quad(l.texture, q, it.color, blend, exact);
  count(q, blend);
  ++stats_.pictures;
}

void SceneRenderer::drawText(engine::World& world, const engine::Drawable& d, const Projection& proj) {
  auto* tl = static_cast<const engine::TextLabel*>(d.component);
  if (tl->color.a <= 0.0f) return;
  const engine::Transform& t = d.object->transform;
  engine::Vec3 p = t.position(), s = t.lossyScale();
  float sy = std::fabs(s.y);
  // The label's size is divided by sy below, so a flat scale has to stop here.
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
  // Back to units before scaling: at 100 pixels a unit and sy 2, a label 300 pixels wide is 1.5
  // units, and an s.x of 2 shows it at 300 pixels again. An s.x that differs from sy stretches it
  // sideways.
  pl.width = static_cast<float>(lab->w) / (k * sy);
  pl.height = static_cast<float>(lab->h) / (k * sy);
  pl.rotation = t.rotationZ();
  pl.scaleX = s.x;
  pl.scaleY = s.y;
  // Anchors are fractions of the label measured from its centre, so -0.5 puts the left edge on the
  // position. Vertically, capitals centred 40 pixels down a 100 pixel label give 0.1.
  pl.anchorX = align == TextAlign::Left ? -0.5f : align == TextAlign::Right ? 0.5f : 0.0f;
  // One line sits with its capitals centred on the position; several lines centre as a block.
  pl.anchorY = lab->lines == 1 && lab->h > 0 ? 0.5f - lab->capCentre / static_cast<float>(lab->h) : 0.0f;
  Quad q = placeQuad(proj, pl);
  // A text's size is known only after rendering, so this test cannot come sooner.
  if (!quadTouches(q, proj.area)) return;
  // The colours are already in the texture, so the tint is white and carries just the alpha. A
  // fading label thus keeps using one texture, and its outline fades with it.
  painter_.quad(lab->texture, q, SDL_Color{255, 255, 255, channelByte(tl->color.a)});
  count(q, true);
}

}  // namespace platform
