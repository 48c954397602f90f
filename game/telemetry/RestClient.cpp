#include "game/telemetry/RestClient.h"

#include <memory>

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(RestClient)

void RestClient::awake() { world().keepAcrossScenes(&gameObject()); }

void RestClient::describe(engine::Fields& f) { ENGINE_FIELD(f, jsonResult); }

bool RestClient::IsConnectionError(const platform::HttpResponse& response) {
  if (response.ok) return false;
  const bool successStatus = response.status >= 200 && response.status <= 299;
  // An error status with its page is a reply; the platform drops bodies it cannot vouch for.
  return response.status == 0 || successStatus || response.body.empty();
}

engine::Routine RestClient::Get(std::string url) {
  platform::HttpClient* http = world().services().http;
  if (!http) {
    log("RestClient: no HTTP client, GET not sent");
    co_return;
  }
  // Held by this routine only: ending it, however it ends, lets go of the request.
  std::shared_ptr<platform::HttpRequest> request = http->get(url);
  while (!request->done) co_await engine::nextFrame();
  if (IsConnectionError(request->response)) {
    const std::string& error = request->response.error;
    log(error.empty() ? std::string("connection error") : error);
    co_return;
  }
  jsonResult = request->response.body;
}

}  // namespace game
