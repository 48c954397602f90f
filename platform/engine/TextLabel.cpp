// Text drawn with a font from the assets.
#include "platform/engine/Builtins.h"
#include "platform/engine/World.h"

namespace engine {

void TextLabel::describe(Fields& f) {
  f.field("text", text);
  f.field("font", font);
  f.field("size", size);
  f.field("color", color);
  f.field("outlineColor", outlineColor);
  f.field("alignment", alignment);
  f.field("sortingLayer", sortingLayer);
  f.field("sortingOrder", sortingOrder);
}

}  // namespace engine
