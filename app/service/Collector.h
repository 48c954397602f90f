#pragma once
// The analytics collector: events arrive as JSON lines, one object a line.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "Storage.h"

namespace service {

// What the dashboard counts, taken from an event as the game writes it:
// {"type":"event","user":ID,"name":ID,"param":KEY,"value":V}.
struct EventFacts {
  SqlValue player;  // "user", when it is text
  SqlValue param;   // "param", when it is text
  SqlValue amount;  // "value", when it is a whole number
  SqlValue label;   // "value", when it is text
};
EventFacts eventFacts(const nlohmann::json& event);

// An event the caller may not store (another player's).
struct RefusedEvent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Collector {
 public:
  explicit Collector(Storage& storage) : storage_(storage) {}

  struct Stored {
    size_t events = 0;
    bool repeated = false;  // the batch id was seen before: nothing was stored this time
  };
  // Stores every event of the batch, or none: throws std::invalid_argument
  // naming the first line that is not a JSON object or holds a number out of
  // range, and RefusedEvent for the first one `admit` refuses. Blank lines are skipped.
  // A batch with an id (`batchId` not empty) is stored once, however often it
  // is sent: the id is kept with the events, in the same transaction. Ids are
  // the caller's own: two callers (`scope`, one per caller; "" for the operator)
  // may pick the same one without clashing.
  Stored store(const std::string& lines, const std::string& batchId = "",
               const std::function<bool(const nlohmann::json&)>& admit = {}, const std::string& scope = "");

  // A batch id is 1 to 128 letters, digits, '-', '_', '.' or ':'.
  static bool validBatchId(const std::string& id);
  // Up to `limit` stored events with ids above `after`, oldest first; `next`
  // is the cursor for the page after, when there may be one.
  nlohmann::json list(size_t limit, long long after, std::optional<long long>& next);

 private:
  Storage& storage_;
};

}  // namespace service
