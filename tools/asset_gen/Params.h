/*
 * Turns untyped JSON recipe values into checked C++ values. The readers that take a default return
 * it when the key is absent or null, and throw a RecipeError naming the field when the value has
 * the wrong type, so a mistyped value doesn't silently become the default. Nested objects are
 * wrapped in further Params that read by the same rules. A Params holds only a reference into the
 * parsed document, which must outlive it.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/asset_gen/Canvas.h"
#include "tools/asset_gen/Color.h"

namespace assetgen {

// A recipe error names the field; the generator adds the file and the path.
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Typed, checked access to one recipe entry (or one nested object of it).
class Params {
 public:
  explicit Params(const nlohmann::json& j) : j_(j) {}

  // An explicit null counts as absent, so `"fill": null` gives the default. `contains` has to come
  // before `at`, which throws on an unknown key.
  bool has(const char* key) const { return j_.is_object() && j_.contains(key) && !j_.at(key).is_null(); }
  // Unchecked: a missing key raises the JSON library's own exception, not a RecipeError, so test
  // with `has` first.
  const nlohmann::json& raw(const char* key) const { return j_.at(key); }

  float num(const char* key, float dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    if (!v.is_number()) throw RecipeError(std::string("field '") + key + "' must be a number");
    return v.get<float>();
  }
  // Stricter than `num`: 3 is accepted, but 3.0 is refused because it is parsed as a float.
  int integer(const char* key, int dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    if (!v.is_number_integer()) throw RecipeError(std::string("field '") + key + "' must be an integer");
    return v.get<int>();
  }
  bool flag(const char* key, bool dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    if (!v.is_boolean()) throw RecipeError(std::string("field '") + key + "' must be true or false");
    return v.get<bool>();
  }
  std::string str(const char* key, const std::string& dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    if (!v.is_string()) throw RecipeError(std::string("field '") + key + "' must be a string");
    return v.get<std::string>();
  }
  // Tests only for presence, so an empty string passes; the type check is left to `str`.
  std::string required(const char* key) const {
    if (!has(key)) throw RecipeError(std::string("field '") + key + "' is required");
    return str(key, "");
  }
  Color color(const char* key, const Color& dflt) const {
    if (!has(key)) return dflt;
    // Just the invalid_argument is rewrapped to name the field. A RecipeError from `str` is a
    // runtime_error, so it passes this catch with its message intact.
    try {
      return parseColor(str(key, ""));
    } catch (const std::invalid_argument& e) {
      throw RecipeError(std::string("field '") + key + "': " + e.what());
    }
  }
  // An empty list comes back empty instead of as the default, whereas `colors` rejects it.
  std::vector<float> nums(const char* key, std::vector<float> dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    std::vector<float> out;
    if (!v.is_array()) throw RecipeError(std::string("field '") + key + "' must be a list of numbers");
    for (const auto& e : v) {
      if (!e.is_number()) throw RecipeError(std::string("field '") + key + "' must be a list of numbers");
      out.push_back(e.get<float>());
    }
    return out;
  }
  // The default travels through `nums` as a pair, so one size check serves both cases: an absent
  // key yields `dflt`, while [1, 2, 3] throws.
  Vec2 vec(const char* key, Vec2 dflt) const {
    auto v = nums(key, {dflt.x, dflt.y});
    if (v.size() != 2) throw RecipeError(std::string("field '") + key + "' must be [x, y]");
    return {v[0], v[1]};
  }
  std::vector<Color> colors(const char* key, std::vector<Color> dflt) const {
    if (!has(key)) return dflt;
    const auto& v = j_.at(key);
    if (!v.is_array() || v.empty())
      throw RecipeError(std::string("field '") + key + "' must be a list of colours");
    std::vector<Color> out;
    for (const auto& e : v) {
      if (!e.is_string()) throw RecipeError(std::string("field '") + key + "' must be a list of colours");
      try {
        out.push_back(parseColor(e.get<std::string>()));
      } catch (const std::invalid_argument& ex) {
        throw RecipeError(std::string("field '") + key + "': " + ex.what());
      }
    }
    return out;
  }
  Params sub(const char* key) const {
    // Static because the returned Params keeps a reference to it after this call ends.
    static const nlohmann::json empty = nlohmann::json::object();
    if (!has(key)) return Params(empty);
    if (!j_.at(key).is_object()) throw RecipeError(std::string("field '") + key + "' must be an object");
    return Params(j_.at(key));
  }
  std::vector<Params> list(const char* key) const {
    std::vector<Params> out;
    if (!has(key)) return out;
    if (!j_.at(key).is_array()) throw RecipeError(std::string("field '") + key + "' must be a list");
    for (const auto& e : j_.at(key)) {
      if (!e.is_object()) throw RecipeError(std::string("field '") + key + "' must be a list of objects");
      out.emplace_back(e);
    }
    return out;
  }

 private:
  const nlohmann::json& j_;
};

}  // namespace assetgen
