/*
 * Flies one coin or gem to a counter icon and books it on arrival. awake looks up the counters,
 * particles and sounds by object name; the creator then sets origin, destination and type, which
 * start uses to place the coin and its particles. fixedUpdate speeds it up towards the destination
 * until Arrive plays the effects, changes the stored total by one, refreshes the counter and
 * destroys the object.
 */
#include "game/currency/Coin.h"

#include <algorithm>

#include "game/core/GameManager.h"
#include "game/currency/BigCoin.h"
#include "game/currency/GameCoins.h"
#include "game/currency/GameGems.h"
#include "platform/engine/Lookup.h"
#include "platform/engine/Registry.h"
#include "platform/services/Preferences.h"

namespace game {

ENGINE_COMPONENT(Coin)

namespace {

void moveTo(engine::ParticleSystem* p, const engine::Vec3& where) {
  if (p) p->transform().setPosition(where);
}

}  // namespace

void Coin::awake() {
  gameCoins = find("GameCoins");
  gameGems = find("GameGems");
  bigCoin = find("BigCoin");
  // Only a default: GameCoins::CreateCoins overwrites it on the coins it makes.
  destination = bigCoin;
  sounds = gameCoins ? gameCoins->getComponents<engine::AudioSource>() : std::vector<engine::AudioSource*>{};
  particleCoinsIni = engine::componentOf<engine::ParticleSystem>(find("ParticlesCoinsIni"));
  particleCoinsEnd = engine::componentOf<engine::ParticleSystem>(find("ParticlesCoinsEnd"));
  particleGemsIni = engine::componentOf<engine::ParticleSystem>(find("ParticlesGemsIni"));
  particleGemsEnd = engine::componentOf<engine::ParticleSystem>(find("ParticlesGemsEnd"));
  if (random().value() > 0.5f) rightDirection = false;
  gameCoinsClass = engine::componentOf<GameCoins>(gameCoins);
  gameGemsClass = engine::componentOf<GameGems>(gameGems);
}

// The index follows the order of the audio sources on "GameCoins": 0 is a coin's launch, 3 a gem's
// launch, 1 the arrival of either. A missing source is simply silent.
void Coin::PlaySound(size_t index) {
  if (index < sounds.size() && sounds[index]) sounds[index]->play();
}

engine::ParticleSystem* Coin::IniParticles() const {
  return typeCoin == TypeCoin::gem ? particleGemsIni : particleCoinsIni;
}

engine::ParticleSystem* Coin::EndParticles() const {
  return typeCoin == TypeCoin::gem ? particleGemsEnd : particleCoinsEnd;
}

void Coin::start() {
  if (move) PlaySound(typeCoin == TypeCoin::gem ? 3 : 0);
  if (origin && world().alive(origin)) {
    engine::Vec3 p = origin->transform.position();
    p.z = 0;
    transform().setPosition(p);
    moveTo(IniParticles(), p);
  }
  if (destination && world().alive(destination)) {
    moveTo(EndParticles(), destination->transform.position());
    if (auto* ini = IniParticles()) ini->play();
  }
}

void Coin::fixedUpdate() {
  if (!move) return;
  // A destination that is gone still counts what was earned.
  if (!destination || !world().alive(destination)) {
    Arrive();
    return;
  }
  // The speed is distance per fixed step and rises before each move: with the default values the
  // first step covers 0.0023 and the second 0.0036.
  velocity += accelY;
  if (spin) {
    angle += rightDirection ? -5.0f : 5.0f;
    transform().setRotationZ(angle);
  }
  engine::Vec3 here = transform().position();
  engine::Vec3 target = destination->transform.position();
  engine::Vec3 delta = target - here;
  float dist = delta.length();
  // When the step would reach or pass the target, the coin lands exactly on it. This also keeps a
  // distance of zero out of the division.
  transform().setPosition(dist <= velocity || dist == 0 ? target : here + delta * (velocity / dist));

  float y = transform().position().y;
  // Only the height decides arrival: an earned coin must reach the target's y from below, a spent
  // one from above. One that starts level with or beyond that height is counted on its first step,
  // however far away it is sideways.
  bool arrived = increaseValue ? y >= target.y : y <= target.y;
  if (arrived) Arrive();
}

void Coin::Arrive() {
  bool gem = typeCoin == TypeCoin::gem;
  bool hasDestination = destination && world().alive(destination);
  if (hasDestination) {
    engine::ParticleSystem* end = EndParticles();
    moveTo(end, destination->transform.position());
    if (end) end->play();
    if (gem && destination->name == "BigCoin")
      if (auto* icon = destination->getComponent<BigCoin>()) icon->SetGemImage();
  }
  if (GameManager* gm = GameManager::instance()) (gem ? gm->makeZoomGemOut : gm->makeZoomCoinOut) = true;
  PlaySound(1);
  int value = increaseValue ? 1 : -1;
  if (gem)
    UpdateQtdeTotalGems(value);
  else
    UpdateQtdeTotalCoins(value);
  // Stops fixedUpdate from counting the same coin twice should it run again before the object is
  // gone.
  move = false;
  world().destroy(&gameObject());
}

void Coin::UpdateQtdeTotalCoins(int value) {
  // The stored total is read afresh for each coin, so coins in flight together add up. The sum
  // saturates instead of overflowing, and spending at 0 leaves 0.
  int total = std::max(0, platform::addSaturated(prefs().getInt("TOTALCOINS", 0), value));
  prefs().setInt("TOTALCOINS", total);
  // gameCoinsClass is a plain pointer that stays set after its object is destroyed, hence the
  // check on the object itself.
  if (gameCoinsClass && world().alive(gameCoins)) {
    gameCoinsClass->qtdeCoinsTotal = total;
    gameCoinsClass->RefreshCoinsCounter();
  }
}

void Coin::UpdateQtdeTotalGems(int value) {
  int total = std::max(0, platform::addSaturated(prefs().getInt("TOTALGEMS", 0), value));
  prefs().setInt("TOTALGEMS", total);
  if (gameGemsClass && world().alive(gameGems)) {
    gameGemsClass->qtdeGemsTotal = total;
    gameGemsClass->RefreshGemsCounter();
  }
}

void Coin::describe(engine::Fields& f) {
  ENGINE_FIELD(f, gameCoins);
  ENGINE_FIELD(f, gameGems);
  ENGINE_FIELD(f, bigCoin);
  ENGINE_FIELD(f, destination);
  ENGINE_FIELD(f, origin);
  ENGINE_FIELD(f, velocity);
  ENGINE_FIELD(f, accelY);
  ENGINE_FIELD(f, angle);
  ENGINE_FIELD(f, sounds);
  ENGINE_FIELD(f, particleCoinsIni);
  ENGINE_FIELD(f, particleCoinsEnd);
  ENGINE_FIELD(f, particleGemsIni);
  ENGINE_FIELD(f, particleGemsEnd);
  ENGINE_FIELD(f, rightDirection);
  ENGINE_FIELD(f, increaseValue);
  ENGINE_FIELD(f, spin);
  ENGINE_FIELD(f, move);
  ENGINE_FIELD(f, gameCoinsClass);
  ENGINE_FIELD(f, gameGemsClass);
  ENGINE_FIELD(f, typeCoin);
}

}  // namespace game
