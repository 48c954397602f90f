#pragma once
// Resources by path: "Sprites/Animals/lion-0001-L" maps onto Sprites/Animals/lion-0001-L.png
// under one of the asset roots. A missing sprite or sound is not an error: it is null.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Sprite {
  std::string path;  // resource path
  std::string file;  // file on disk
  int width = 0, height = 0;
  float pixelsPerUnit = 100.0f;
  float worldWidth() const { return width / pixelsPerUnit; }
  float worldHeight() const { return height / pixelsPerUnit; }
};
using SpriteRef = std::shared_ptr<const Sprite>;

struct AudioClip {
  std::string path;
  std::string file;
  double length = 0.0;  // seconds
  int sampleRate = 0;
  int channels = 0;
};
using ClipRef = std::shared_ptr<const AudioClip>;

class Resources {
 public:
  explicit Resources(std::vector<std::string> roots) : roots_(std::move(roots)) {}
  const std::vector<std::string>& roots() const { return roots_; }

  SpriteRef sprite(const std::string& path);
  ClipRef clip(const std::string& path);
  // A font file for a resource path ("Fonts/DejaVuSans-Bold"), empty when missing.
  std::string fontFile(const std::string& path);
  // The file of a resource with the given extension, if it exists under a root.
  std::optional<std::string> locate(const std::string& path, const std::string& ext) const;
  // Parsed JSON of a template ("Prefabs/Coin") or scene ("scenes/Gameplay"); cached. Throws LoadError.
  const nlohmann::json& json(const std::string& path);

 private:
  std::vector<std::string> roots_;
  std::map<std::string, SpriteRef> sprites_;
  std::map<std::string, ClipRef> clips_;
  std::map<std::string, std::shared_ptr<nlohmann::json>> json_;
};

// Header readers, usable without a window.
bool readPngSize(const std::string& file, int& w, int& h);
bool readWavInfo(const std::string& file, double& seconds, int& rate, int& channels);
// The same from an Ogg Vorbis file's first and last pages.
bool readOggInfo(const std::string& file, double& seconds, int& rate, int& channels);

}  // namespace engine
