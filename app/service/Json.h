#pragma once
// The one way the service reads JSON: from requests, from its config file and
// back from its own storage. Documents nested too deeply are refused before
// they are parsed, since the tree, its checks and every reply walk them
// recursively.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace service {

// Far above anything the game writes (its deepest node is a handful of
// levels), far below what a recursive walk of the tree could not take.
inline constexpr size_t kMaxJsonDepth = 128;

// One JSON document nested at most `maxDepth` arrays and objects deep (a bare
// value is depth 0). Nothing on failure, with the reason in `error`: "not JSON"
// or "nested deeper than N levels".
std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error,
                                        size_t maxDepth = kMaxJsonDepth);

// The one rule for numbers that come in, whatever the engine behind: whole
// numbers within 64 bits signed (what a BIGINT holds), others finite. False,
// with the reason in `error`, for the first number that is not.
bool numbersFit(const nlohmann::json& value, std::string& error);

// A document the service stored itself; throws DatabaseError when it does not
// read back, so a damaged store answers as a storage failure.
nlohmann::json parseStoredJson(std::string_view text);

// A stored document where a summary can do without it: null when it does not read back.
nlohmann::json parseStoredOrNull(std::string_view text);

}  // namespace service
