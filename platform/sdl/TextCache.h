#pragma once
// Fonts by file and size, and rendered text labels by everything that changes their pixels.
// Labels unused for a while are dropped, so counters that change every frame do not pile up.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/engine/Math.h"

namespace platform {

struct FontLibrary;

enum class TextAlign { Left, Center, Right };
TextAlign parseAlign(const std::string& s);

class TextCache {
 public:
  using LogFn = std::function<void(const std::string&)>;
  TextCache(SDL_Renderer* renderer, LogFn log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Label {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    int lines = 1;
    float capCentre = 0;  // pixels from the top to the middle of the first line's capitals
    uint64_t lastUsed = 0;
  };

  // The label for `text` whose capital letters are `letterPx` pixels tall, in the fill colour
  // (its alpha is left to the caller) with an outline when the outline's alpha is above 0.
  // Null when the font cannot be opened or the text renders to nothing.
  const Label* label(const std::string& fontFile, float letterPx, const std::string& text, engine::Color fill,
                     engine::Color outline, TextAlign align);
  // Drops labels unused for a while; call once a frame.
  void endFrame();
  size_t size() const { return labels_.size(); }

 private:
  TTF_Font* font(const std::string& file, int px, int outline);
  float capRatio(const std::string& file);

  SDL_Renderer* renderer_;
  LogFn log_;
  uint64_t frame_ = 0;
  const FontLibrary* ttf_ = nullptr;  // once the first font is asked for
  bool ttfFailed_ = false;
  std::map<std::string, TTF_Font*> fonts_;  // null: cannot be opened
  std::map<std::string, float> capRatios_;
  std::map<std::string, Label> labels_;
};

}  // namespace platform
