/*
 * Takes batches of JSON lines into the events table and pages them back out. store() parses and
 * checks the whole batch before it opens a transaction, so a bad line costs no database work. The
 * batch id, the event rows and the rollups are then written in that one transaction and stand or
 * fall together.
 */
#include "Collector.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "Clock.h"
#include "Json.h"
#include "Rollups.h"

namespace service {
namespace {

// Lines are split at '\n' alone, so a CRLF sender's empty line arrives as "\r" and must count as
// blank.
bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// Rows a statement: well inside both engines' limits on bound values.
constexpr size_t kRowsPerInsert = 200;

}  // namespace

EventFacts eventFacts(const nlohmann::json& event) {
  EventFacts facts;
  if (!event.is_object()) return facts;
  // The contains() test comes first because operator[] on a const object is undefined for a
  // missing key.
  auto member = [&](const char* name) { return event.contains(name) ? &event[name] : nullptr; };
  if (auto* user = member("user"); user && user->is_string()) facts.player = user->get<std::string>();
  if (auto* param = member("param"); param && param->is_string()) facts.param = param->get<std::string>();
  // A whole number becomes text for the BIGINT cast in store(): 42 gives amount "42". A value such
  // as 1.5 or true leaves both amount and label null.
  if (auto* value = member("value")) {
    if (value->is_number_integer()) facts.amount = value->dump();
    if (value->is_string()) facts.label = value->get<std::string>();
  }
  return facts;
}

bool Collector::validBatchId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  // Explicit ranges keep the answer independent of the locale and refuse bytes outside ASCII.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '.' || c == ':';
  });
}

Collector::Stored Collector::store(const std::string& lines, const std::string& batchId,
                                   const std::function<bool(const nlohmann::json&)>& admit,
                                   const std::string& scope) {
  if (!batchId.empty() && !validBatchId(batchId))
    throw std::invalid_argument("the batch id must be 1 to 128 letters, digits, '-', '_', '.' or ':'");
  // '/' is never part of an id, so a caller's ids and the operator's (kept as sent) stay apart.
  const std::string keptId = batchId.empty() || scope.empty() ? batchId : scope + "/" + batchId;
  std::vector<nlohmann::json> events;
  size_t start = 0;
  // Blank lines are counted too, so the number in an error matches the sender's text. With "a\n"
  // the second round starts at 2, equal to the size, and sees an empty line, which is skipped.
  for (size_t number = 1; start <= lines.size(); ++number) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    start = end + 1;
    if (isBlank(line)) continue;
    std::string why;
    auto event = parseJson(line, why);
    if (!event || !event->is_object())
      throw std::invalid_argument("line " + std::to_string(number) + " is " +
                                  (event ? "not a JSON object" : why));
    if (!numbersFit(*event, why))
      throw std::invalid_argument("line " + std::to_string(number) + " holds " + why);
    if (admit && !admit(*event))
      throw RefusedEvent("line " + std::to_string(number) + " is another player's event");
    events.push_back(std::move(*event));
  }

  // Taken once, so the batch record, its events and the rollups carry the same time.
  const std::string received = utcText(std::time(nullptr));
  Stored stored;
  storage_.write([&](Sql& sql) {
    stored = Stored{events.size(), false};
    if (!keptId.empty()) {
      // A second sender of the same id waits here for the first one's outcome.
      sql.lockNodes(std::string("\x01") + "batch/" + keptId, {});
      const auto seen = sql.query("SELECT events FROM batches WHERE id = $1", {keptId});
      if (!seen.empty()) {
        // Reports the count kept from the first sending, whatever this body holds, and leaves
        // before anything is inserted.
        stored = Stored{static_cast<size_t>(std::stoull(seen[0][0].value_or("0"))), true};
        return;
      }
      sql.run("INSERT INTO batches (id, received, events) VALUES ($1, $2, CAST($3 AS BIGINT))",
              {keptId, received, std::to_string(events.size())});
    }
    for (size_t first = 0; first < events.size(); first += kRowsPerInsert) {
      std::string statement = "INSERT INTO events (received, body, player, param, amount, label) VALUES ";
      SqlParams params;
      for (size_t i = first; i < std::min(events.size(), first + kRowsPerInsert); ++i) {
        const EventFacts facts = eventFacts(events[i]);
        // Placeholders go on from the values already bound, six a row: the second row has base 6
        // and runs from $7 to $12. The order of the values inserted below must match the columns.
        const size_t base = params.size();
        if (i > first) statement += ", ";
        statement += "(";
        auto at = [&](size_t p) { return "$" + std::to_string(base + p); };
        statement += at(1) + ", " + at(2) + ", " + at(3) + ", " + at(4) + ", CAST(" + at(5) +
                     " AS BIGINT), " + at(6) + ")";
        params.insert(params.end(),
                      {received, events[i].dump(), facts.player, facts.param, facts.amount, facts.label});
      }
      sql.run(statement, params);
    }
    // Reached only when the batch is new, so a repeated one is not counted twice.
    addToRollups(sql, received, events);
  });
  return stored;
}

nlohmann::json Collector::list(size_t limit, long long after, std::optional<long long>& next) {
  nlohmann::json out = nlohmann::json::array();
  next.reset();
  storage_.read([&](Sql& sql) {
    const auto rows = sql.query(
        "SELECT id, body FROM events WHERE id > CAST($1 AS BIGINT) ORDER BY id LIMIT CAST($2 AS BIGINT)",
        {std::to_string(after), std::to_string(limit)});
    for (const auto& row : rows) out.push_back(parseStoredJson(row[1].value_or("null")));
    // A full page may be the last one, in which case the next call returns an empty list. The
    // empty test matters for a limit of 0, where back() would have no row.
    if (rows.size() == limit && !rows.empty()) next = std::stoll(rows.back()[0].value_or("0"));
  });
  return out;
}

}  // namespace service
