// Text drawn with a font from the assets.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void TextLabel::describe(Fields& f) {
  ENGINE_FIELD(f, text);
  ENGINE_FIELD(f, font);
  ENGINE_FIELD(f, size);
  ENGINE_FIELD(f, color);
  ENGINE_FIELD(f, outlineColor);
  ENGINE_FIELD(f, alignment);
  ENGINE_FIELD(f, sortingLayer);
  ENGINE_FIELD(f, sortingOrder);
}

}  // namespace engine
