#pragma once
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace game {

// A numbered creature: drawn from the common list, painted tile by tile (one tile a frame),
// and swayed gently about the screen axis.
class Zibbet : public engine::Component {
 public:
  static constexpr int kHighestDrawn = 150;

  void awake() override;
  void fixedUpdate() override;
  void describe(engine::Fields& f) override;

  // Takes the sprite drawer and builds the common list, once per component.
  void InitializeVariables();
  // Draws a creature from the list "C" that is not in the comma-separated `numNotZbt`.
  void ChooseZibbet(int numVideo, const std::string& nameList, const std::string& numNotZbt);
  // Shows the given creature without a draw (when `chooseDirect` is set).
  void ChooseZibbet(int numberDirect, bool chooseDirect);
  // True when `numZbt` is in the comma-separated exclusion list.
  static bool ChooseAnotherZbt(int numZbt, const std::string& numNotZbt);
  engine::Routine RenderTiledZibbet();

  // The sprite of tile `tileIndex` ("07") of creature `number`.
  static std::string TileSprite(int number, const std::string& tileIndex);
  // The tile index a tile object's name ends with, padded to two characters.
  static std::string TileIndex(const std::string& objectName);

  float angle = 0;
  float angleMax = 3;
  float velocity = 0.2f;
  bool movingLeft = true;
  bool shake = true;
  bool copia = false;
  int numZibbet = 0;
  engine::SpriteRenderer* spRenderer = nullptr;
  std::vector<std::string> listaNivelComuns;

 private:
  bool listBuilt_ = false;
};

}  // namespace game
