#pragma once
#include <memory>
#include <random>
#include <string>

#include "platform/engine/World.h"

namespace game {

// Outcome of the analytics service's dependency check.
enum class DependencyStatus { Available, UnavailableOther };

const char* DependencyStatusName(DependencyStatus status);

// Analytics controller: started with the consent answer, reports the stored counters as events
// named after the player's id.
class FirebaseController : public engine::Component {
 public:
  static FirebaseController* instance() { return engine::instanceOf<FirebaseController>(); }
  void awake() override;
  void describe(engine::Fields& f) override;

  // Records the consent answer (collection on exactly when `value`), fixes the player's id and
  // starts the service; `connected` turns true at once.
  void StartFirebase(bool value);
  // The reporting routine; callers run it as a routine of their own component.
  engine::Routine SetFirebaseEvents();
  void SetAnalyticsCollectionEnabled(bool value);

  DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
  std::string userId;
  std::mt19937 random;
  bool startFire = true;
  bool connected = false;

 private:
  void InitializeFirebase();
  // Completions that arrive after this component is gone find the token expired.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace game
