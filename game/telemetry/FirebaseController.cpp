/*
 * Keeps analytics in step with the player's consent, gives the player a lasting id and reports
 * stored counters as events. awake() applies the answer stored by an earlier run; StartFirebase()
 * takes a new one, settles the id and requests the dependency check, whose completion leads to
 * InitializeFirebase(). SetFirebaseEvents() does not wait for that check: it reads the preferences
 * directly and uses whatever userId holds at that moment.
 */
#include "game/telemetry/FirebaseController.h"

#include <exception>

#include "game/menu/GDPR.h"
#include "game/telemetry/PlayerId.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FirebaseController)

namespace {

enum class Kind { Int, Float, Text };

// One row of the report: `key` is the name in the preferences, `param` the name sent. They differ
// for the four Float rows, so COMUNS goes out as LEVEL_COMUNS. `kind` must match the type the
// value was stored with, or the row is skipped.
struct ReportedKey {
  const char* key;
  Kind kind;
  const char* param;
};

// Sent in this order, each only when stored and above 0 (texts: not empty).
constexpr ReportedKey kReported[] = {
    {"STAGE", Kind::Int, "STAGE"},
    {"VIDEOSWATCHEDTOTAL", Kind::Int, "VIDEOSWATCHEDTOTAL"},
    {"TOTALZBT", Kind::Int, "TOTALZBT"},
    {"COMUNS", Kind::Float, "LEVEL_COMUNS"},
    {"MEDIOS", Kind::Float, "LEVEL_MEDIOS"},
    {"RAROS", Kind::Float, "LEVEL_RAROS"},
    {"ESPECIAIS", Kind::Float, "LEVEL_ESPECIAIS"},
    {"EGGS_GRASS", Kind::Int, "EGGS_GRASS"},
    {"EGGS_LAND", Kind::Int, "EGGS_LAND"},
    {"EGGS_SEA", Kind::Int, "EGGS_SEA"},
    {"EGGS_AIR", Kind::Int, "EGGS_AIR"},
    {"EGGS_WATER", Kind::Int, "EGGS_WATER"},
    {"EGGS_ICE", Kind::Int, "EGGS_ICE"},
    {"EGGS_DESERT", Kind::Int, "EGGS_DESERT"},
    {"QTDVOTE", Kind::Int, "QTDVOTE"},
    {"QTDOPENCOLLECTION", Kind::Int, "QTDOPENCOLLECTION"},
    {"QTDOPENITEMCOLLECTION", Kind::Int, "QTDOPENITEMCOLLECTION"},
    {"DATE_FIRST", Kind::Text, "DATE_FIRST"},
    {"DATE_LAST", Kind::Text, "DATE_LAST"},
    {"PRIVACYPOLICY", Kind::Int, "PRIVACYPOLICY"},
    {"PLAYEDTIMES", Kind::Int, "PLAYEDTIMES"},
};

}  // namespace

// The return after the switch covers a value outside the enumerators, which a cast could produce.
const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

void FirebaseController::awake() {
  log("Awake FirebaseController");
  world().keepAcrossScenes(&gameObject());
  // Collection starts as the player last answered: the menu's first report of a run comes
  // before the consent panel records the answer again, and a player who agreed on an earlier
  // launch is reported from it. A stored no, or no answer yet, collects nothing.
  const bool agreed = prefs().getString("GDPR") == GDPR::kAnswerYes;
  // The service is called only when its setting differs from the stored answer.
  if (auto* analytics = world().services().analytics; analytics && analytics->collectionEnabled() != agreed)
    SetAnalyticsCollectionEnabled(agreed);
}

// The status is written as text but not read back: after loading, dependencyStatus keeps its value
// until a check completes.
void FirebaseController::describe(engine::Fields& f) {
  ENGINE_FIELD(f, userId);
  ENGINE_FIELD(f, startFire);
  ENGINE_FIELD(f, connected);
  if (!f.loading()) {
    std::string status = DependencyStatusName(dependencyStatus);
    f.field("dependencyStatus", status);
  }
}

// startFire and userId are set before the dependency check because its completion reads both
// through InitializeFirebase(). A stored id is reused, so calling this again changes the consent
// but not the id.
void FirebaseController::StartFirebase(bool value) {
  startFire = value;
  userId = prefs().getString("FIREBASEUSERID");
  if (userId.empty()) {
    random.seed(static_cast<std::mt19937::result_type>(world().random().range(0, 1 << 30)));
    userId = NewPlayerId(random, world().random());
    // Stored at once, so the next launch finds this id instead of drawing another.
    prefs().setString("FIREBASEUSERID", userId);
  }
  try {
    platform::Analytics* analytics = world().services().analytics;
    // Sends a missing service down the same path as a failing one: logged below, with `connected`
    // left as it was.
    if (!analytics) throw std::runtime_error("no analytics service");
    // The completion captures a bare `this`, so it tests this token before touching any member.
    std::weak_ptr<char> alive = alive_;
    analytics->checkDependencies([this, alive](bool available) {
      if (alive.expired()) return;
      dependencyStatus = available ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
      if (available)
        InitializeFirebase();
      else
        log(std::string("Could not resolve all Firebase dependencies: ") +
            DependencyStatusName(dependencyStatus));
    });
    // Means that the check was requested without an exception; its result is in dependencyStatus.
    connected = true;
  } catch (const std::exception& e) {
    log(std::string("StartFirebase failed: ") + e.what());
  }
}

void FirebaseController::InitializeFirebase() {
  platform::Analytics* analytics = world().services().analytics;
  if (!analytics) return;
  log(startFire ? "Enabling data collection." : "Data collection stays off: the player said no.");
  // Set before the user property and id are handed over, so a refusal is already in force by then.
  SetAnalyticsCollectionEnabled(startFire);
  analytics->setUserProperty("sign_up_method", "Google");
  analytics->setUserId(userId);
  analytics->setSessionTimeout(30 * 60);
  log("Firebase Analytics initialized.");
}

// Changes the service only; neither startFire nor the stored answer follows.
void FirebaseController::SetAnalyticsCollectionEnabled(bool value) {
  if (auto* analytics = world().services().analytics) analytics->setCollectionEnabled(value);
}

// All events go out in one stretch, without a pause between them. The event name is the player's
// id, and the counter travels as its parameter.
engine::Routine FirebaseController::SetFirebaseEvents() {
  platform::Analytics* analytics = world().services().analytics;
  const platform::Preferences& p = prefs();
  auto send = [&](const char* param, const platform::AnalyticsValue& value) {
    // Caught per event, so one that fails does not keep the rest from being sent.
    try {
      if (analytics) analytics->logEvent(userId, param, value);
    } catch (const std::exception& e) {
      log(std::string("Analytics event failed: ") + e.what());
    }
  };
  for (const ReportedKey& r : kReported) {
    auto stored = p.get(r.key);
    if (!stored) continue;
    switch (r.kind) {
      case Kind::Int:
        // Type and value both count: a STAGE stored as the float 3.0 is skipped, and so is the
        // integer 0.
        if (stored->kind == platform::PrefKind::Int && stored->i > 0)
          send(r.param, static_cast<long long>(stored->i));
        break;
      case Kind::Float:
        if (stored->kind == platform::PrefKind::Float && stored->f > 0)
          send(r.param, static_cast<double>(stored->f));
        break;
      case Kind::Text:
        if (stored->kind == platform::PrefKind::String && !stored->s.empty()) send(r.param, stored->s);
        break;
    }
  }
  if (p.getString("GDPR") == "1") send("GDPR", std::string("No"));
  // This co_await is what makes the function a coroutine; no event is left to send after it.
  co_await engine::nextFrame();
}

}  // namespace game
