// Any bytes as a reply of the maker's web service or of the geolocation service: a record,
// "not JSON", or a refused time text, never a crash.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "game/telemetry/FbDatabase.h"
#include "game/telemetry/JsonReply.h"
#include "game/telemetry/Location.h"
#include "game/telemetry/QELData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    if (auto q = game::QELData::Read(text)) {
      try {
        q->UpdateValues();
      } catch (const std::invalid_argument&) {
      }
    }
  } catch (const game::ReplyNotJson&) {
  }
  try {
    auto loc = game::Location::Read(text);
    (void)loc;
  } catch (const game::ReplyNotJson&) {
  }
  if (size >= sizeof(float)) {
    float minutes;
    std::memcpy(&minutes, data, sizeof minutes);
    (void)game::FbDatabase::ConvertTime(minutes);
  }
  return 0;
}
