#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// Plain GET requests; the body of the last completed reply waits in jsonResult.
class RestClient : public engine::Component {
 public:
  static RestClient* instance() { return engine::instanceOf<RestClient>(); }
  void awake() override;
  void describe(engine::Fields& f) override;

  std::string jsonResult;
};

}  // namespace game
