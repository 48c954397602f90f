#include "Collector.h"

#include <ctime>
#include <stdexcept>
#include <vector>

#include "Json.h"

namespace service {
namespace {

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

size_t Collector::store(const std::string& lines) {
  std::vector<std::string> events;
  size_t start = 0;
  for (size_t number = 1; start <= lines.size(); ++number) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    start = end + 1;
    if (isBlank(line)) continue;
    std::string why;
    const auto event = parseJson(line, why);
    if (!event || !event->is_object())
      throw std::invalid_argument("line " + std::to_string(number) + " is " +
                                  (event ? "not a JSON object" : why));
    events.push_back(event->dump());
  }

  std::lock_guard guard(db_.lock());
  Transaction tx(db_);
  Statement insert(db_, "INSERT INTO events (received, body) VALUES (?1, ?2)");
  const std::string received = utcNow();
  for (const auto& body : events) {
    insert.bind(1, received).bind(2, body);
    insert.run();
    insert.reset();
  }
  tx.commit();
  return events.size();
}

nlohmann::json Collector::list() {
  std::lock_guard guard(db_.lock());
  Statement select(db_, "SELECT body FROM events ORDER BY id");
  nlohmann::json out = nlohmann::json::array();
  while (select.step()) out.push_back(parseStoredJson(select.text(0)));
  return out;
}

}  // namespace service
