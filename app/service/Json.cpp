/*
 * Checks bracket depth, parses without exceptions and lets each caller choose how a failure
 * arrives: an empty optional with a reason, a DatabaseError or a JSON null. Both readers of stored
 * text go through parseJson with its default depth limit. numbersFit is a separate pass over a
 * parsed tree, which parseJson does not run.
 */
#include "Json.h"

#include <cmath>
#include <cstdint>

#include "Storage.h"

namespace service {
namespace {

// Bracket depth outside strings. It is the document's depth whenever the text
// is valid JSON; text that is not is refused by the parser anyway, which
// itself keeps its own stack on the heap.
bool withinDepth(std::string_view text, size_t maxDepth) {
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // An escape covers exactly one character, so the quote in \"[ stays inside the string and
      // its bracket is not counted.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closers stop at zero, since depth is unsigned and would wrap round.
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error, size_t maxDepth) {
  if (!withinDepth(text, maxDepth)) {
    error = "nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    error = "not JSON";
    return std::nullopt;
  }
  return value;
}

bool numbersFit(const nlohmann::json& value, std::string& error) {
  // Negative integers parse as signed, so only the unsigned kind can pass INT64_MAX:
  // 9223372036854775808 is refused.
  if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    error = "a whole number beyond 64 bits signed (" + value.dump() + ")";
    return false;
  }
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    error = "a number too large to store";
    return false;
  }
  if (value.is_structured()) {
    for (const auto& child : value) {
      if (!numbersFit(child, error)) return false;
    }
  }
  return true;
}

nlohmann::json parseStoredJson(std::string_view text) {
  std::string error;
  auto value = parseJson(text, error);
  if (!value) throw DatabaseError("a stored value is " + error);
  return std::move(*value);
}

nlohmann::json parseStoredOrNull(std::string_view text) {
  std::string error;
  // A stored literal null and an unreadable text give the same result here.
  return parseJson(text, error).value_or(nullptr);
}

}  // namespace service
