#pragma once
#include "platform/engine/World.h"

namespace game {

// Analytics controller: started with the consent answer, reports stored counters.
class FirebaseController : public engine::Component {
 public:
  static FirebaseController* instance() { return engine::instanceOf<FirebaseController>(); }
  void awake() override;
  void describe(engine::Fields& f) override;

  // Starts the analytics service with collection on or off.
  void StartFirebase(bool value);
  // The reporting routine; callers run it as a routine of their own component.
  engine::Routine SetFirebaseEvents();

  bool connected = false;
};

}  // namespace game
