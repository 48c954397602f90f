/*
 * Renders strings into textures once and hands the same texture back on later frames. label()
 * turns a wanted capital height into a font size through capRatio(), builds a key from what shapes
 * the pixels, and on a miss renders with a font kept by font(). The font library is loaded at the
 * first font request. endFrame() advances the counter that label() stamps on its entries and
 * destroys stale ones, so a returned label may be gone after it.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/Quad.h"

namespace platform {

namespace {
constexpr uint64_t kKeepFrames = 180;  // a label unused this long is rendered again when needed
constexpr size_t kMaxLabels = 1024;
constexpr int kMaxFontPx = 400;

SDL_Color sdlColor(engine::Color c) { return {channelByte(c.r), channelByte(c.g), channelByte(c.b), 255}; }
}  // namespace

TextAlign parseAlign(const std::string& s) {
  if (s == "left") return TextAlign::Left;
  if (s == "right") return TextAlign::Right;
  return TextAlign::Center;
}

TextCache::TextCache(SDL_Renderer* renderer, LogFn log) : renderer_(renderer), log_(std::move(log)) {}

// Has to run while the renderer still exists, because SDL_DestroyRenderer frees the renderer's
// textures itself.
TextCache::~TextCache() {
  for (auto& [k, l] : labels_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  for (auto& [k, f] : fonts_)
    if (f) ttf_->closeFont(f);
}

TTF_Font* TextCache::font(const std::string& file, int px, int outline) {
  // The separator keeps fields apart: without it, file "a" at size 12 and file "a1" at size 2
  // would share a key.
  std::string key = file + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(outline);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  if (!ttf_) {
    std::string why;
    ttf_ = fontLibrary(why);
    if (!ttf_) {
      if (!ttfFailed_) log_("Text: " + why + "; no text is drawn");
      ttfFailed_ = true;
      // Null is stored as well, so this font is not tried again. Another key does try the library
      // again, but the log line appears once.
      return fonts_[key] = nullptr;
    }
  }
  TTF_Font* f = ttf_->openFont(file.c_str(), px);
  if (!f) {
    log_("Text: cannot open font " + file + ": " + SDL_GetError());
  } else {
    ttf_->setFontHinting(f, TTF_HINTING_LIGHT);
    if (outline > 0) ttf_->setFontOutline(f, outline);
  }
  fonts_[key] = f;
  return f;
}

float TextCache::capRatio(const std::string& file) {
  auto it = capRatios_.find(file);
  if (it != capRatios_.end()) return it->second;
  // Capital height over the font size, measured once on a large "H".
  float ratio = 0.72f;
  // maxy is the height of "H" above the baseline, so 140 at size 200 gives 0.7. The default stands
  // when the font or its metrics cannot be had.
  if (TTF_Font* f = font(file, 200, 0)) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (ttf_->glyphMetrics32(f, 'H', &minx, &maxx, &miny, &maxy, &adv) == 0 && maxy > 0)
      ratio = maxy / 200.0f;
  }
  capRatios_[file] = ratio;
  return ratio;
}

const TextCache::Label* TextCache::label(const std::string& fontFile, float letterPx, const std::string& text,
                                         engine::Color fill, engine::Color outline, TextAlign align) {
  // Written as a negated comparison so that NaN is refused too.
  if (fontFile.empty() || text.empty() || !(letterPx > 0.5f)) return nullptr;
  // A letter height of 18 at ratio 0.72 gives size 25, and the outline below is then 25 * 0.07 =
  // 1.75, rounded to 2.
  int px = std::clamp(static_cast<int>(std::lround(letterPx / capRatio(fontFile))), 1, kMaxFontPx);
  bool outlined = outline.a > 0.0f;
  int outlinePx = outlined ? std::max(1, static_cast<int>(std::lround(px * 0.07f))) : 0;
  // The fill's alpha is not used: sdlColor makes it 255, and it is left out of the key. The
  // outline's alpha is rendered in, so it is part of the key.
  SDL_Color fc = sdlColor(fill), oc = sdlColor(outline);
  oc.a = channelByte(outline.a);
  std::string key = fontFile + '\x1f' + std::to_string(px) + '\x1f' +
                    std::to_string(static_cast<int>(align)) + '\x1f' + std::to_string(fc.r) + ',' +
                    std::to_string(fc.g) + ',' + std::to_string(fc.b) + '\x1f' +
                    (outlined ? std::to_string(oc.r) + ',' + std::to_string(oc.g) + ',' +
                                    std::to_string(oc.b) + ',' + std::to_string(oc.a)
                              : std::string()) +
                    '\x1f' + text;
  auto it = labels_.find(key);
  if (it != labels_.end()) {
    it->second.lastUsed = frame_;
    // A label that failed is remembered without a texture and is not rendered again while it keeps
    // being asked for.
    return it->second.texture ? &it->second : nullptr;
  }

  Label lab;
  lab.lastUsed = frame_;
  lab.lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  TTF_Font* f = font(fontFile, px, 0);
  if (f) {
    int wrapAlign = align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                    : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_CENTER;
    // Alignment is a setting of the font, which labels of other alignments share, so it is set
    // before each rendering.
    ttf_->setFontWrappedAlign(f, wrapAlign);
    // Wrap length 0 breaks lines at newlines only.
    SDL_Surface* body = ttf_->renderUtf8BlendedWrapped(f, text.c_str(), fc, 0);
    SDL_Surface* out = body;
    if (body && outlined) {
      if (TTF_Font* of = font(fontFile, px, outlinePx)) {
        ttf_->setFontWrappedAlign(of, wrapAlign);
        SDL_Surface* ring = ttf_->renderUtf8BlendedWrapped(of, text.c_str(), oc, 0);
        if (ring) {
          SDL_SetSurfaceBlendMode(body, SDL_BLENDMODE_BLEND);
          // The outlined rendering is larger by outlinePx on each side, so the body is shifted by
          // that much to sit in its middle. If the ring cannot be made, the plain body is used.
          SDL_Rect at{outlinePx, outlinePx, body->w, body->h};
          SDL_BlitSurface(body, nullptr, ring, &at);
          SDL_FreeSurface(body);
          out = ring;
        }
      }
    }
    if (out) {
      lab.texture = SDL_CreateTextureFromSurface(renderer_, out);
      lab.w = out->w;
      lab.h = out->h;
      int pad = out == body ? 0 : outlinePx;
      // Distance from the texture's top to the middle of the first line's capitals: with pad 2,
      // ascent 24 and letterPx 18 the baseline is at 26 and the centre at 17.
      lab.capCentre = static_cast<float>(pad + ttf_->fontAscent(f)) - 0.5f * letterPx;
      SDL_FreeSurface(out);
      if (lab.texture) {
        SDL_SetTextureBlendMode(lab.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(lab.texture, SDL_ScaleModeLinear);
      }
    }
  }
  auto& stored = labels_[key] = lab;
  return stored.texture ? &stored : nullptr;
}

void TextCache::endFrame() {
  ++frame_;
  if (frame_ % 60 != 0 && labels_.size() < kMaxLabels) return;
  // At 1024 labels or more, each call sweeps and keeps only what the frame just ended used: its
  // age is 1 after the increment, while a label last used a frame earlier has age 2 and goes.
  // Otherwise sweeps come every 60 frames, so an unused label goes at an age of 181 to 240.
  uint64_t keep = labels_.size() < kMaxLabels ? kKeepFrames : 1;
  for (auto it = labels_.begin(); it != labels_.end();) {
    if (frame_ - it->second.lastUsed > keep) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform
