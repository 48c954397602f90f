#include "platform/services/TreeDatabase.h"

namespace platform {

std::string TreePath::escapeName(const std::string& name) {
  // "%" alone never comes out of the escaping below, so the empty name cannot meet a real one.
  if (name.empty()) return "%";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    // '.' goes too, which also turns the segments "." and ".." into literal text.
    bool special = c == '/' || c == '\\' || c == '%' || c == '.' || c == '#' || c == '$' || c == '[' ||
                   c == ']' || c < 0x20 || c == 0x7F;
    if (special) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TreePath TreePath::child(const std::string& name) const {
  TreePath path = *this;
  path.segments_.push_back(escapeName(name));
  return path;
}

std::string TreePath::str() const {
  std::string out;
  for (const auto& segment : segments_) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

}  // namespace platform
