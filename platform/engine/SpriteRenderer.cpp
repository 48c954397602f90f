// A picture with a tint, a sorting layer and an order in it.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void SpriteRenderer::awake() {
  // A sprite set before waking, even a null one, has raised loaded_ and is kept.
  if (!loaded_ && !spritePath_.empty()) setSprite(spritePath_);
}

void SpriteRenderer::describe(Fields& f) {
  std::string path = spritePath_;
  f.field("sprite", path);
  // A changed path only drops the old sprite here; the fetch is left to awake().
  if (f.loading() && path != spritePath_) {
    spritePath_ = path;
    loaded_ = false;
    sprite_.reset();
  }
  ENGINE_FIELD(f, color);
  ENGINE_FIELD(f, sortingLayer);
  ENGINE_FIELD(f, sortingOrder);
  ENGINE_FIELD(f, flipX);
  ENGINE_FIELD(f, flipY);
}

void SpriteRenderer::setSprite(const std::string& path) {
  spritePath_ = path;
  sprite_ = path.empty() ? nullptr : world().resources().sprite(path);
  loaded_ = true;
}

void SpriteRenderer::setSprite(SpriteRef s) {
  sprite_ = std::move(s);
  // Reads sprite_, since s has been moved from. The path follows the sprite so that describe()
  // reports it; a null sprite clears it.
  spritePath_ = sprite_ ? sprite_->path : std::string();
  loaded_ = true;
}

}  // namespace engine
