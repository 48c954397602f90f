#pragma once
// Percent escapes in request targets, for the node paths and the query.
#include <string>

namespace service {

// A '%' that does not start an escape stays literal (the game's own escaping turns an empty
// name into a lone "%"); `plusIsSpace` for a query string's form encoding.
std::string percentDecode(const std::string& text, bool plusIsSpace = false);

// Everything but the unreserved characters (letters, digits, "-._~") escaped.
std::string percentEncode(const std::string& text);

}  // namespace service
