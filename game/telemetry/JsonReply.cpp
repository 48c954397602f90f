/*
 * Turns reply text into JSON and copies single members into the caller's variables, which
 * therefore need their defaults set beforehand.
 */
#include "game/telemetry/JsonReply.h"

#include <limits>

namespace game::jsonreply {

using nlohmann::json;

json Parse(const std::string& text) {
  // With exceptions switched off, bad text gives a discarded value instead of a throw.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) throw ReplyNotJson("the reply is not JSON");
  return j;
}

void ReadText(const json& record, const char* name, std::string& out, bool numbersToo) {
  auto it = record.find(name);
  if (it == record.end()) return;
  if (it->is_string())
    out = it->get<std::string>();
  else if (numbersToo && it->is_number())
    out = it->dump();
}

void ReadInt(const json& record, const char* name, int& out) {
  auto it = record.find(name);
  if (it == record.end() || !it->is_number_integer()) return;
  constexpr long long kMax = std::numeric_limits<int>::max();
  constexpr long long kMin = std::numeric_limits<int>::min();
  // Large unsigned values must be compared as unsigned: 18446744073709551615 read as long long
  // would become -1 and pass the range check below.
  if (it->is_number_unsigned()) {
    auto v = it->get<unsigned long long>();
    if (v <= static_cast<unsigned long long>(kMax)) out = static_cast<int>(v);
    return;
  }
  auto v = it->get<long long>();
  if (v >= kMin && v <= kMax) out = static_cast<int>(v);
}

}  // namespace game::jsonreply
