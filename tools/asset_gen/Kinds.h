#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/asset_gen/Audio.h"
#include "tools/asset_gen/Canvas.h"
#include "tools/asset_gen/Params.h"

namespace assetgen {

// What a kind needs besides its own parameters.
struct Context {
  std::string path;              // resource path of the entry, e.g. "Sprites/Eggs/Air"
  uint64_t seed = 0;             // stable per path (and the entry's "seed"), for noise and scatter
  std::filesystem::path tmpDir;  // private scratch folder for child processes
  mutable std::string note;      // extra remark for the progress log
};

struct Picture {
  Canvas canvas;
  bool opaque = false;  // full-screen backdrops are written without alpha
};

enum class Output { Sprite, Sound, File };

struct Kind {
  const char* name;
  Output output;
  // Bump when the kind's drawing changes, so that its outputs are redrawn.
  int version;
  std::function<Picture(const Params&, const Context&)> sprite;
  std::function<Sound(const Params&, const Context&)> sound;
  // For Output::File: the source file copied as is, and its extension. A sprite kind that reads
  // a file (clip art) names it here too, so that a changed file redraws the picture.
  std::function<std::filesystem::path(const Params&)> file;
  const char* extension;
};

const std::vector<Kind>& allKinds();
const Kind* findKind(const std::string& name);

// Sprite kinds (KindsSprites.cpp, KindsScenery.cpp) and sound kinds (KindsSounds.cpp).
void registerSpriteKinds(std::vector<Kind>& out);
void registerScenicKinds(std::vector<Kind>& out);
void registerSoundKinds(std::vector<Kind>& out);
// Animal cries (KindsCries.cpp).
void registerCryKinds(std::vector<Kind>& out);

// How a synthesised mono sound is finished (KindsSounds.cpp): the entry's echo, no offset, its
// peak, silence trimmed below `trim`, edges faded. The defaults are the kind's.
struct MonoFinish {
  float echoDelay, echoFeedback;
  int echoTaps;
  float peak, trim;
  double fadeIn, fadeOut;
};
Sound finishMono(std::vector<float> mono, const Params& p, const MonoFinish& f);
// The program's desktop icon (KindsIcon.cpp).
void registerIconKinds(std::vector<Kind>& out);

// Common finishing every sprite kind accepts: hue, saturation, brightness, silhouette, glow,
// ring, shadow, badge, flip. See README.md.
void finishPicture(Canvas& c, const Params& p);

// Animal stickers (KindsStickers.cpp): a colour emoji or a clip art drawing, cropped, fitted and
// outlined; clipartSource names the drawing's file, so that a changed file redraws it.
Picture emojiKind(const Params& p, const Context& ctx);
Picture clipartKind(const Params& p, const Context& ctx);
std::filesystem::path clipartSource(const Params& p);

// Shared painters used by several kinds.
Canvas sizedCanvas(const Params& p, int defaultWidth, int defaultHeight);
Canvas mirrored(const Canvas& c);
Canvas textImage(const std::string& text, const std::string& font, int size, const Color& fill,
                 const Color& fill2, float outline, const Color& outlineColor);
void drawBadge(Canvas& c, const std::string& text, const Color& color, float radius, Vec2 centre);
// Draws a layer list (see the "shape" kind) onto c; coordinates in pixels of c.
void drawLayers(Canvas& c, const std::vector<Params>& layers, uint64_t seed);
Canvas eggCanvas(const Params& p, int w, int h, bool withShell);
uint64_t hashString(const std::string& s, uint64_t seed = 1469598103934665603ull);

}  // namespace assetgen
