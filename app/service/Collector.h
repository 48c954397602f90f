#pragma once
// The analytics collector: events arrive as JSON lines, one object a line.
#include <nlohmann/json.hpp>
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

class Collector {
 public:
  explicit Collector(Storage& storage) : storage_(storage) {}

  struct Stored {
    size_t events = 0;
    bool repeated = false;  // the batch id was seen before: nothing was stored this time
  };
  // Stores every event of the batch, or none: throws std::invalid_argument
  // naming the first line that is not a JSON object. Blank lines are skipped.
  // A batch with an id (`batchId` not empty) is stored once, however often it
  // is sent: the id is kept with the events, in the same transaction.
  Stored store(const std::string& lines, const std::string& batchId = "");

  // A batch id is 1 to 128 letters, digits, '-', '_', '.' or ':'.
  static bool validBatchId(const std::string& id);
  // Every stored event, oldest first.
  nlohmann::json list();

 private:
  Storage& storage_;
};

}  // namespace service
