/*
 * Runs the menu scene: its music, the consent check, the pulsing title, the day or night
 * background and the scenery. The awake step looks up the title objects and resumes the music;
 * start then runs the consent check. A readable stored answer starts the scenery at once, while
 * any other case shows the question and leaves the scenery waiting for StartAnimations. Birds,
 * tree animals and wall animals each run in an endless routine of their own, paced by timed waits,
 * while the title moves on the fixed tick.
 */
#include "game/menu/Splash.h"

#include <cmath>
#include <vector>

#include "game/core/GameManager.h"
#include "game/menu/ActionPanel.h"
#include "game/menu/FlyingBird.h"
#include "game/menu/GDPR.h"
#include "game/telemetry/FbDatabase.h"
#include "game/telemetry/FirebaseController.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Splash)

void Splash::describe(engine::Fields& f) {
  ENGINE_FIELD(f, titulo);
  ENGINE_FIELD(f, buttonPlay);
  ENGINE_FIELD(f, gdpr);
  ENGINE_FIELD(f, gdprClass);
  ENGINE_FIELD(f, som);
  ENGINE_FIELD(f, velocidadeTituloBotao);
  ENGINE_FIELD(f, scaleMaxTituloBotao);
  ENGINE_FIELD(f, scaleMinTituloBotao);
  ENGINE_FIELD(f, maximize);
  ENGINE_FIELD(f, posYBackgroundDay);
  ENGINE_FIELD(f, isDay);
  ENGINE_FIELD(f, panelNewVersionVisible);
  ENGINE_FIELD(f, animationsPlaying);
  ENGINE_FIELD(f, backgroundDay);
  ENGINE_FIELD(f, backgroundNight);
  ENGINE_FIELD(f, monkeyImage);
  ENGINE_FIELD(f, parrotImage);
  ENGINE_FIELD(f, lionImage);
  ENGINE_FIELD(f, deerImage);
  ENGINE_FIELD(f, alligatorImage);
  ENGINE_FIELD(f, elephantImage);
  ENGINE_FIELD(f, hippoImage);
  ENGINE_FIELD(f, animalTree);
  ENGINE_FIELD(f, animalWall);
  ENGINE_FIELD(f, particlesLeafs);
  ENGINE_FIELD(f, hourStartScreen);
  ENGINE_FIELD(f, hourFinishScreen);
  ENGINE_FIELD(f, lastWallAnimal);
}

void Splash::awake() {
  log("Awake Splash");
  auto& p = prefs();
  // A missing version and a stored 0 are treated alike and become 4; any other number is kept.
  // PanelNewVersion::ShowIfOutdated compares this value with the announced minimum.
  if (!(p.has("VERSION_UPG") && p.getInt("VERSION_UPG", 0) != 0)) {
    log("ENTROU AQUI NO UPGRADEDATABASE!");
    p.setInt("VERSION_UPG", 4);
  }
  titulo = find("Titulo");
  buttonPlay = find("ButtonPlay");
  if (!som) som = getComponent<engine::AudioSource>();
  if (som) {
    float timeMusic = p.getFloat("TimeMusic", 0.0f);
    som->play();
    // A stored position that is not a number starts the music from the top.
    if (std::isfinite(timeMusic) && timeMusic > 0.0f) som->setTime(timeMusic);
    // The stored position serves one start and is then removed. An infinite value passes this test
    // but not the one above, so it is dropped without being used.
    if (timeMusic > 0.0f || std::isnan(timeMusic)) p.remove("TimeMusic");
  }
  if (auto* device = world().services().device) device->keepScreenOn(true);
}

void Splash::start() {
  if (auto* gm = GameManager::instance()) gm->StartScene();
  hourStartScreen = static_cast<float>(time());
  gdpr = find("PanelGDPR");
  gdprClass = engine::componentOf<GDPR>(gdpr);
  CheckGDPR();
  auto* gm = GameManager::instance();
  // The flag lives on the game manager, so coming back to the menu while it is set neither counts
  // another game nor starts the events again.
  if (gm && !gm->gameStarted) {
    gm->gameStarted = true;
    prefs().addInt("PLAYEDTIMES", 1);
    try {
      if (auto* fc = FirebaseController::instance()) startRoutine(fc->SetFirebaseEvents());
    } catch (const std::exception& e) {
      log(std::string("SetFirebaseEvents failed: ") + e.what());
    }
  }
}

void Splash::CheckGDPR() {
  const bool answered = prefs().has("GDPR");
  if (!answered || !GDPR::IsAnswer(prefs().getString("GDPR", ""))) {
    // Never answered, or an answer that cannot be read: the player is asked (again).
    if (answered) log("GDPR: stored answer unreadable, asking again");
    if (gdprClass) gdprClass->ShowPanel();
    return;
  }
  // The panel is hidden for this frame; CheckGDPRWait turns it on again in the next one to record
  // the answer and close it.
  if (gdpr) gdpr->setActive(false);
  startRoutine(CheckGDPRWait());
  StartAnimations();
}

engine::Routine Splash::CheckGDPRWait() {
  // Lets the current frame finish, so the re-recording runs after start has returned.
  co_await engine::nextFrame();
  if (!gdpr || !gdprClass) co_return;
  gdpr->setActive(true);
  // The stored answer is recorded again, so that the services start with the player's own choice.
  gdprClass->ShowPanelYesNo(prefs().getString("GDPR", "") == GDPR::kAnswerYes ? "Yes" : "No");
  gdprClass->ClosePanelGDPR();
}

void Splash::StartAnimations() {
  // The routines below do not end by themselves, so a second call would put a second set of birds
  // and animals on the same objects.
  if (animationsPlaying) return;
  animationsPlaying = true;
  startRoutine(CreateBirds());
  startRoutine(MoveAnimalTree());
  startRoutine(MoveAnimalWall());
}

void Splash::fixedUpdate() { PulseTitle(); }

void Splash::PulseTitle() {
  if (!titulo) return;
  const float v = velocidadeTituloBotao;
  const float s = titulo->transform.localScale.x;
  auto grow = [](engine::GameObject* o, float step) {
    if (!o) return;
    o->transform.localScale.x += step;
    o->transform.localScale.y += step;
  };
  if (maximize) {
    if (s < scaleMaxTituloBotao) {
      grow(titulo, v);
      grow(buttonPlay, -3 * v);
    } else {
      maximize = false;
    }
  } else {
    if (s > scaleMinTituloBotao) {
      grow(titulo, -v);
      grow(buttonPlay, 3 * v);
    } else {
      maximize = true;
    }
  }
}

float Splash::HoraMusic() const { return som ? static_cast<float>(som->time()) : 0.0f; }

void Splash::UpdateTimePlaying() {
  try {
    hourFinishScreen = static_cast<float>(time());
    float total = prefs().getFloat("TOTALTIMESPLASH", 0.0f);
    // The marks are in seconds and the total is in minutes: a stay of 90 seconds adds 1.5. The
    // start mark comes from start(), and both marks are zeroed afterwards, so this belongs once at
    // the end of a stay.
    prefs().setFloat("TOTALTIMESPLASH", total + (hourFinishScreen - hourStartScreen) / 60.0f);
    hourStartScreen = 0;
    hourFinishScreen = 0;
  } catch (const std::exception& e) {
    log(std::string("UpdateTimePlaying failed: ") + e.what());
  }
}

void Splash::ChooseBackground() {
  // Without a device to tell the time it counts as noon, which gives the day picture.
  int hour = 12;
  if (auto* device = world().services().device) hour = device->localTime().hour;
  auto* sr = getComponent<engine::SpriteRenderer>();
  engine::Vec3 p = transform().position();
  // Night runs from 20:00 up to 5:59, so hour 5 is night and hour 6 is day.
  if (hour < 6 || hour >= 20) {
    if (sr) sr->setSprite(backgroundNight);
    isDay = false;
    transform().setPosition(0, 0, p.z);
  } else {
    if (sr) sr->setSprite(backgroundDay);
    isDay = true;
    // By day just the height changes, and a height of 0 means the background stays where it is.
    // The night picture is centred instead, keeping its depth.
    if (posYBackgroundDay != 0.0f) transform().setPosition(p.x, posYBackgroundDay, p.z);
  }
}

void Splash::SaveFirebase() {
  try {
    // A failed save is logged and goes no further, so it cannot interrupt the caller.
    if (auto* db = FbDatabase::instance()) db->Save();
  } catch (const std::exception& e) {
    log(std::string("SaveFirebase failed: ") + e.what());
  }
}

// ---- scenery ----

namespace {

// Start points for the flocks of passes 3 to 6. The first three lists are wedges that gain a
// longer row each time, 1+2, then +3, then +4 birds; the sixteen points of the last trace the
// outline of a heart.
const std::vector<engine::Vec2>& FlockPoints(int pass) {
  static const std::vector<engine::Vec2> three = {{3.3f, 4.1f}, {3.8f, 3.9f}, {3.8f, 4.3f}};
  static const std::vector<engine::Vec2> six = {{3.3f, 4.1f}, {3.8f, 3.9f}, {3.8f, 4.3f},
                                                {4.3f, 3.7f}, {4.3f, 4.1f}, {4.3f, 4.5f}};
  static const std::vector<engine::Vec2> ten = {{3.3f, 4.1f}, {3.8f, 3.9f}, {3.8f, 4.3f}, {4.3f, 3.7f},
                                                {4.3f, 4.1f}, {4.3f, 4.5f}, {4.8f, 3.5f}, {4.8f, 3.9f},
                                                {4.8f, 4.3f}, {4.8f, 4.7f}};
  static const std::vector<engine::Vec2> sixteen = {
      {3.3f, 4.18f},  {3.47f, 4.52f}, {3.48f, 3.86f}, {3.82f, 4.7f},  {3.76f, 3.63f}, {4.12f, 4.52f},
      {4.07f, 3.42f}, {4.35f, 4.3f},  {4.35f, 3.2f},  {4.58f, 4.52f}, {4.63f, 3.42f}, {4.88f, 4.7f},
      {4.94f, 3.63f}, {5.23f, 4.52f}, {5.22f, 3.86f}, {5.4f, 4.18f}};
  switch (pass) {
    case 3:
      return three;
    case 4:
      return six;
    case 5:
      return ten;
    default:
      return sixteen;
  }
}

// `hidden` and `peeking` are the two ends of the animal's path, and `leaves` is where the leaf
// particles burst. `voice` is an index into the audio sources on the tree object; source 0 is
// played along with the leaves, so voices begin at 1.
struct TreeAnimal {
  float scale;
  engine::Vec3 hidden, peeking, rotation, leaves;
  int voice;
};
constexpr TreeAnimal kMonkey{0.25f,           {2.942f, 1.82f, 0}, {2.226f, 2.161f, 0},
                             {0, 0, -25.46f}, {2.17f, 1.84f, 0},  1};
constexpr TreeAnimal kParrot{
    0.3f, {-2.877f, 1.57f, 0}, {-2.213f, 2.061f, 0}, {0, 180, -25.46f}, {-2.23f, 1.95f, 0}, 2};
constexpr float kTreeStep = 0.02f;
constexpr float kWallStep = 0.03f;
// Distance at which a moving animal counts as arrived. It has to stay well below both step sizes,
// or an animal would stop visibly short.
constexpr float kArrived = 0.001f;

struct WallAnimal {
  float scale;
  engine::Vec3 hidden, peeking;
  float pause;
};
// The row order is shared with the image list in MoveAnimalWall and with the audio sources on the
// wall object, so a new animal must take the same place in all three. A negative x peeks in from
// the left, a positive one from the right.
constexpr WallAnimal kWallTable[Splash::kWallAnimals] = {
    {0.6f, {-3.437f, -1.8f, 0}, {-2.267f, -1.8f, 0}, 2},    // lion
    {0.6f, {-3.437f, -1.8f, 0}, {-2.267f, -1.8f, 0}, 3},    // deer
    {0.6f, {3.508f, -2.459f, 0}, {2.078f, -2.459f, 0}, 3},  // alligator
    {0.6f, {-3.437f, -1.61f, 0}, {-2.267f, -1.61f, 0}, 3},  // elephant
    {0.5f, {3.66f, -2.06f, 0}, {2.13f, -2.06f, 0}, 3},      // hippo
};

// Returns null for a missing object or source, which Play and Stop below accept, so a missing
// sound costs nothing but silence.
engine::AudioSource* SourceAt(engine::GameObject* o, int index) {
  if (!o || index < 0) return nullptr;
  auto sources = o->getComponents<engine::AudioSource>();
  return index < static_cast<int>(sources.size()) ? sources[index] : nullptr;
}

void Play(engine::AudioSource* s) {
  if (s) s->play();
}

void Stop(engine::AudioSource* s) {
  if (s) s->stop();
}

void ShowSprite(engine::GameObject* o, const std::string& sprite) {
  if (auto* sr = engine::componentOf<engine::SpriteRenderer>(o)) sr->setSprite(sprite);
}

}  // namespace

// A bird that cannot be made is logged and skipped. The result is the last one that was made, or
// null if there was none; CreateBirds uses it to tell when the flock has gone.
engine::GameObject* Splash::InstantiateBird(const engine::Vec2* points, int count) {
  engine::GameObject* last = nullptr;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* bird = nullptr;
    try {
      bird = world().instantiate("Prefabs/FlyingBird", engine::Vec3(points[i].x, points[i].y, 0));
    } catch (const std::exception& e) {
      log(std::string("FlyingBird not made: ") + e.what());
      continue;
    }
    if (auto* fb = bird->getComponent<FlyingBird>()) fb->Move(points[i].x, points[i].y);
    last = bird;
  }
  return last;
}

engine::Routine Splash::CreateBirds() {
  for (;;) {
    // One round sends out 1, 1, 3, 6, 10 and 16 birds, each pass waiting for the last bird of the
    // one before, and then begins again.
    for (int pass = 1; pass <= 6; ++pass) {
      engine::GameObject* last = nullptr;
      if (pass <= 2) {
        engine::Vec3 origin(FlyingBird::kPosXDefault, FlyingBird::kPosYDefault, 0);
        if (pass == 2) origin = {-2.37f, -0.056f, 0};
        try {
          last = world().instantiate("Prefabs/FlyingBird", origin);
        } catch (const std::exception& e) {
          log(std::string("FlyingBird not made: ") + e.what());
        }
        if (auto* fb = engine::componentOf<FlyingBird>(last)) {
          if (pass == 1)
            fb->Move();
          else
            fb->Move(-2.37f, -0.056f, 0.003f, 2.4f, 0.2f);
        }
      } else {
        const auto& points = FlockPoints(pass);
        last = InstantiateBird(points.data(), static_cast<int>(points.size()));
      }
      // The id is taken while the bird still exists. The wait below can outlast it, and by then
      // the bare address says nothing certain about which object is there.
      const uint64_t lastId = last ? last->id() : 0;
      co_await engine::seconds(1.0f);
      while (world().alive(last, lastId)) co_await engine::seconds(1.0f);
      co_await engine::seconds(1.0f);
    }
  }
}

engine::Routine Splash::Approach(engine::GameObject* object, engine::Vec3 target, float step) {
  // Ends at once when there is no object. Otherwise it moves one step and waits, over and over:
  // the monkey's path of about 0.79 in steps of 0.02 takes about 40 steps.
  while (object && distance(object->transform.position(), target) >= kArrived) {
    object->transform.setPosition(engine::moveTowards(object->transform.position(), target, step));
    co_await engine::seconds(0.01f);
  }
}

engine::Routine Splash::MoveAnimalTree() {
  co_await engine::seconds(4.0f);
  bool monkey = true;
  for (;;) {
    // Both entries are constants that live as long as the program, so the reference stays valid
    // across the waits below.
    const TreeAnimal& a = monkey ? kMonkey : kParrot;
    if (animalTree) {
      ShowSprite(animalTree, monkey ? monkeyImage : parrotImage);
      animalTree->transform.localScale = {a.scale, a.scale, 1};
      animalTree->transform.localEulerAngles = a.rotation;
      animalTree->transform.setPosition(a.hidden);
    }
    // The particles are moved before they play, so the leaves burst beside the animal about to
    // appear.
    if (particlesLeafs) particlesLeafs->transform().setPosition(a.leaves);
    Play(SourceAt(animalTree, 0));
    if (particlesLeafs) particlesLeafs->play();
    co_await Approach(animalTree, a.peeking, kTreeStep);
    // The source is kept for the whole visit, so the one stopped after hiding is the one started
    // here.
    engine::AudioSource* voice = SourceAt(animalTree, a.voice);
    Play(voice);
    co_await engine::seconds(2.5f);
    co_await Approach(animalTree, a.hidden, kTreeStep);
    Stop(voice);
    co_await engine::seconds(0.01f);
    co_await engine::seconds(random().range(5.0f, 10.0f));
    monkey = !monkey;
  }
}

int Splash::DrawWallAnimal() {
  // The upper bound is exclusive, which gives 1 to 5. A repeat of the last animal is drawn again,
  // so none comes twice running; this needs at least two animals in the table, or the loop could
  // not end.
  int n = random().range(1, kWallAnimals + 1);
  while (n == lastWallAnimal) n = random().range(1, kWallAnimals + 1);
  lastWallAnimal = n;
  return n;
}

engine::Routine Splash::MoveAnimalWall() {
  co_await engine::seconds(1.0f);
  // Holds pointers to the fields, not copies, so a sprite name changed later is picked up at the
  // animal's next visit.
  const std::string* images[kWallAnimals] = {&lionImage, &deerImage, &alligatorImage, &elephantImage,
                                             &hippoImage};
  for (;;) {
    const int n = DrawWallAnimal();
    // Animals are numbered from 1 and the tables from 0, so animal 3 uses row 2, image 2 and audio
    // source 2.
    const WallAnimal& a = kWallTable[n - 1];
    if (animalWall) {
      ShowSprite(animalWall, *images[n - 1]);
      animalWall->transform.localScale = {a.scale, a.scale, 1};
      animalWall->transform.setPosition(a.hidden);
    }
    co_await Approach(animalWall, a.peeking, kWallStep);
    engine::AudioSource* voice = SourceAt(animalWall, n - 1);
    Play(voice);
    co_await engine::seconds(a.pause);
    co_await Approach(animalWall, a.hidden, kWallStep);
    Stop(voice);
    co_await engine::seconds(0.01f);
    co_await engine::seconds(random().range(10.0f, 15.0f));
  }
}

bool Splash::onBack() {
  // On the menu the back key asks about quitting, and the key counts as handled whatever Open
  // does.
  PanelQuit::Open(world());
  return true;
}

}  // namespace game
