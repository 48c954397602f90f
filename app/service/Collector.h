#pragma once
// The analytics collector: events arrive as JSON lines, one object a line.
#include <nlohmann/json.hpp>
#include <string>

#include "Database.h"

namespace service {

class Collector {
 public:
  explicit Collector(Database& db) : db_(db) {}

  // Stores every event of the batch, or none: throws std::invalid_argument
  // naming the first line that is not a JSON object. Blank lines are skipped.
  size_t store(const std::string& lines);
  // Every stored event, oldest first.
  nlohmann::json list();

 private:
  Database& db_;
};

}  // namespace service
