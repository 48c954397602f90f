/*
 * Draws a numbered creature, paints it over its child tiles and sways the object. Both
 * ChooseZibbet forms end the same way: they set numZibbet and start RenderTiledZibbet, which turns
 * that number and each tile's name into a sprite path. The sway in fixedUpdate runs apart from
 * this and only touches angle and movingLeft.
 */
#include "game/creatures/Zibbet.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Zibbet)

void Zibbet::describe(engine::Fields& f) {
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, angleMax);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, movingLeft);
  ENGINE_FIELD(f, shake);
  ENGINE_FIELD(f, copia);
  ENGINE_FIELD(f, numZibbet);
}

void Zibbet::awake() { InitializeVariables(); }

void Zibbet::InitializeVariables() {
  // The sprite drawer marks the list as built; an object without one must not rebuild it either.
  if (spRenderer || listBuilt_) return;
  spRenderer = getComponent<engine::SpriteRenderer>();
  listaNivelComuns = {"10",  "13",  "16",  "19",  "21",  "23",  "27",  "29",  "32",
                      "41",  "43",  "60",  "69",  "84",  "109", "120", "129", "133",
                      "161", "163", "167", "183", "187", "191", "194", "220"};
  listBuilt_ = true;
}

// The list is wrapped in commas so that only whole numbers match: 3 is not found in "13,23",
// because ",3," does not occur in ",13,23,". Entries must have no spaces around them.
bool Zibbet::ChooseAnotherZbt(int numZbt, const std::string& numNotZbt) {
  if (numNotZbt.empty()) return false;
  const std::string number = std::to_string(numZbt);
  if (numNotZbt == number) return true;
  if (numNotZbt.find(',') == std::string::npos) return false;
  return ("," + numNotZbt + ",").find("," + number + ",") != std::string::npos;
}

void Zibbet::ChooseZibbet(int /*numVideo*/, const std::string& /*nameList*/, const std::string& numNotZbt) {
  // Makes the draw independent of whether awake has already built the list.
  InitializeVariables();
  std::vector<int> candidates;
  // Only 1 to kHighestDrawn are tried, so list entries from 161 up never come out of this draw.
  for (int n = 1; n <= kHighestDrawn; ++n) {
    if (ChooseAnotherZbt(n, numNotZbt)) continue;
    if (std::find(listaNivelComuns.begin(), listaNivelComuns.end(), std::to_string(n)) ==
        listaNivelComuns.end())
      continue;
    candidates.push_back(n);
  }
  if (candidates.empty()) {
    // Drawing again would find the same nothing for ever: keep the creature shown.
    log("Zibbet: no creature left to draw outside \"" + numNotZbt + "\"");
    return;
  }
  numZibbet = candidates[random().range(0, static_cast<int>(candidates.size()))];
  startRoutine(RenderTiledZibbet());
}

void Zibbet::ChooseZibbet(int numberDirect, bool chooseDirect) {
  if (!chooseDirect) return;
  numZibbet = numberDirect;
  startRoutine(RenderTiledZibbet());
}

std::string Zibbet::TileIndex(const std::string& objectName) {
  std::string index = objectName.size() > 2 ? objectName.substr(objectName.size() - 2) : objectName;
  while (index.size() < 2) index.insert(index.begin(), '0');
  return index;
}

// Creature 23 with tile "07" gives "Sprites/Zibbets/Sliced/000023_07".
std::string Zibbet::TileSprite(int number, const std::string& tileIndex) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return std::string("Sprites/Zibbets/Sliced/") + digits + "_" + tileIndex;
}

engine::Routine Zibbet::RenderTiledZibbet() {
  // The children are read as the painting goes, so a tile added or hidden meanwhile counts.
  for (size_t i = 0; i < gameObject().childCount(); ++i) {
    engine::GameObject* tile = gameObject().child(i);
    if (!tile || !tile->activeSelf()) continue;
    if (auto* sr = tile->getComponent<engine::SpriteRenderer>())
      sr->setSprite(TileSprite(numZibbet, TileIndex(tile->name)));
    // numZibbet is read again for each tile, so a choice made during the painting shows on the
    // tiles still to come.
    co_await engine::nextFrame();
  }
}

void Zibbet::fixedUpdate() {
  if (!shake || copia) return;
  if (movingLeft) {
    angle += velocity;
    // The angle is not clamped: it passes angleMax by up to one velocity step before the sway
    // turns.
    if (angle > angleMax) movingLeft = false;
  } else {
    angle -= velocity;
    if (angle < -angleMax) movingLeft = true;
  }
  transform().setRotationZ(angle);
}

}  // namespace game
