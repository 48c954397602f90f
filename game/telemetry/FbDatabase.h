#pragma once
#include "platform/engine/World.h"

namespace game {

// Client of the cloud tree database.
class FbDatabase : public engine::Component {
 public:
  static FbDatabase* instance() { return engine::instanceOf<FbDatabase>(); }
  void awake() override;
  void describe(engine::Fields& f) override;

  void StartFirebaseDatabase();
  void Save();

  std::string userId;
};

}  // namespace game
