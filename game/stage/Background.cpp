/*
 * Picks and shows the stage's background picture and lets it drift sideways. ChooseBackground
 * accepts a name only if its number and habitat codes match the list, and otherwise draws one.
 * ChooseBackgroundDefault puts up a day or night picture and centres it. update moves the picture
 * a little each frame in the direction held by GameManager, and rests while the stage panel is
 * visible.
 */
#include "game/stage/Background.h"

#include <charconv>
#include <cstdio>

#include "game/core/GameManager.h"
#include "game/stage/BigEgg.h"
#include "game/stage/CameraScript.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Background)

namespace {
// Entry i belongs to background i + 1. Inserting or reordering entries renumbers the pictures, and
// names saved earlier then fail the check in ChooseBackground. A missing entry would be a null
// pointer, which ListNames cannot turn into a string.
constexpr const char* kCodes[Background::kBackgrounds] = {
    "AGLW", "AGL",  "AGLW", "AGL",   "AGL",  "AGLW", "AGLD", "AGLW", "AGLW", "AS",  "AS",
    "AGLI", "AGL",  "AGL",  "AGLSW", "AGLS", "AGL",  "AS",   "AGL",  "AGLW", "AGL", "AS",
    "AGLD", "AGLW", "AGL",  "ALS",   "AGLW", "AGIL", "AGLW", "AGLW", "AGL",  "S",   "AGL"};

std::string sixDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", n);
  return buf;
}

// The number before the first "-" (the whole text when there is none); 0 when it is no number.
int leadingNumber(const std::string& name) {
  std::string head = name.substr(0, name.find('-'));
  int n = 0;
  auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), n);
  // The whole head must be digits: "000007-AGLD" gives 7, while "7x-AGLD" or a number too large
  // for int gives 0.
  return ec == std::errc() && end == head.data() + head.size() && !head.empty() ? n : 0;
}
}  // namespace

void Background::InitializeReferences() {
  // The public methods call this first, because another component may use them before start() has
  // run.
  if (initialized_) return;
  initialized_ = true;
  spRenderer = getComponent<engine::SpriteRenderer>();
  if (auto* cam = world().mainCamera()) cameraClass = cam->gameObject().getComponent<CameraScript>();
  bigEgg = find("BigEgg");
  if (bigEgg) bigEggClass = bigEgg->getComponent<BigEgg>();
  ListNames();
}

const std::vector<std::string>& Background::ListNames() {
  if (listNames.empty())
    for (const char* codes : kCodes) listNames.emplace_back(codes);
  return listNames;
}

std::string Background::NameOf(int number) {
  const auto& list = ListNames();
  if (number < 1 || number > static_cast<int>(list.size())) return "";
  return sixDigits(number) + "-" + list[static_cast<size_t>(number - 1)];
}

void Background::start() {
  InitializeReferences();
  if (auto* gm = GameManager::instance()) gm->StartScene();
}

void Background::ChooseBackground(std::string name) {
  InitializeReferences();
  // A stored name that is no background of the list (an altered store) gets a drawn one.
  if (!name.empty() && NameOf(leadingNumber(name)) != name) {
    log("Background unknown, drawing another: " + name);
    name.clear();
  }
  if (name.empty()) {
    numBackground = prefs().has("STAGE") ? random().range(1, 18) : 1;
    // The codes complete the name, so that the picture exists and a saved row restores it.
    name = NameOf(numBackground);
  }
  nameBackground = name;
  if (spRenderer) spRenderer->setSprite("Sprites/Backgrounds/" + name);
  numBackground = leadingNumber(nameBackground);
  transform().localScale = engine::Vec3(0.79f, 0.79f, 0);
}

void Background::ChooseBackgroundDefault() {
  InitializeReferences();
  // Noon stands in when there is no device service, which selects the day picture. Hours 20 to 5
  // are night, 6 to 19 day.
  int hour = 12;
  if (auto* device = world().services().device) hour = device->localTime().hour;
  if (spRenderer) spRenderer->setSprite(hour < 6 || hour >= 20 ? backgroundNight : backgroundDay);
  transform().localScale = engine::Vec3(1.119653f, 1.119653f, 0);
  if (cameraClass) cameraClass->StopCamera();
  engine::Vec3 p = transform().position();
  transform().setPosition(cameraClass ? cameraClass->PosXCenterTela() : 0.0f, p.y, p.z);
}

void Background::update() {
  if (bigEggClass && bigEggClass->PanelVisible()) return;
  auto* gm = GameManager::instance();
  float sentido = gm ? gm->sentidoBackground : -1.0f;
  // The speed keeps its size and only its sign follows the direction: 0.001 becomes -0.001 for -1.
  // Values other than 1 and -1 leave the drift as it is.
  if ((sentido == 1 && velocidadeTela < 0) || (sentido == -1 && velocidadeTela > 0))
    velocidadeTela = -velocidadeTela;
  engine::Vec3 p = transform().position();
  transform().setPosition(p.x + velocidadeTela, p.y, p.z);
}

void Background::describe(engine::Fields& f) {
  ENGINE_FIELD(f, listNames);
  ENGINE_FIELD(f, nameBackground);
  ENGINE_FIELD(f, numBackground);
  ENGINE_FIELD(f, velocidadeTela);
  ENGINE_FIELD(f, backgroundDay);
  ENGINE_FIELD(f, backgroundNight);
}

}  // namespace game
