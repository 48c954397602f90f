#pragma once
// Reading web replies as flat records by member name.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace game {

// A reply that is not JSON at all (an error page, for instance).
struct ReplyNotJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace jsonreply {

// Throws ReplyNotJson.
nlohmann::json Parse(const std::string& text);
// A text member; `numbersToo` also takes a JSON number, written as it would be in JSON.
// Absent members and members of another type leave `out` as it is.
void ReadText(const nlohmann::json& record, const char* name, std::string& out, bool numbersToo = false);
// An integer member within the range of int; anything else leaves `out` as it is.
void ReadInt(const nlohmann::json& record, const char* name, int& out);

}  // namespace jsonreply
}  // namespace game
