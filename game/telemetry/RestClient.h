#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// Plain GET requests for the web lookups; the body of the last completed reply waits in
// jsonResult, shared by every caller (whoever reads it clears it).
class RestClient : public engine::Component {
 public:
  static RestClient* instance() { return engine::instanceOf<RestClient>(); }
  void awake() override;
  void describe(engine::Fields& f) override;

  // The request as a routine for the caller to start on its own component. A connection
  // error is logged and leaves jsonResult as it is; any reply from the server, an error page
  // included, becomes jsonResult.
  engine::Routine Get(std::string url);

  // True when the platform got no reply to hand over: the transfer failed, or a successful
  // status came with a body that broke the size cap or was not UTF-8.
  static bool IsConnectionError(const platform::HttpResponse& response);

  std::string jsonResult;
};

}  // namespace game
