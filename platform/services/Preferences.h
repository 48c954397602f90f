#pragma once
// The preferences store: typed values by key. Writes go to memory at once and
// reach the backend in one commit per frame, so a frame's writes land together.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

enum class PrefKind { Int, Float, String };

struct PrefValue {
  PrefKind kind = PrefKind::Int;
  int i = 0;
  float f = 0.0f;
  std::string s;
  bool operator==(const PrefValue&) const = default;
};

using PrefMap = std::map<std::string, PrefValue>;

// a + b, held at the ends of the 32-bit range instead of wrapping.
int addSaturated(int a, int b);

// Where committed values live. A commit is all-or-nothing.
class PreferencesBackend {
 public:
  virtual ~PreferencesBackend() = default;
  virtual PrefMap load() = 0;
  // `changes` holds the new values; `removed` the deleted keys. Throws on failure.
  virtual void commit(const PrefMap& changes, const std::map<std::string, bool>& removed) = 0;
};

class Preferences {
 public:
  explicit Preferences(std::unique_ptr<PreferencesBackend> backend);
  ~Preferences();

  // A key holds one kind; reading it as another kind gives the default.
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0.0f) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  void setInt(const std::string& key, int v);
  void setFloat(const std::string& key, float v);
  void setString(const std::string& key, const std::string& v);
  // Adds to a stored counter (a missing or non-integer key counts as 0), stopping at the
  // 32-bit limits; returns the new value.
  int addInt(const std::string& key, int delta);
  bool has(const std::string& key) const;
  void remove(const std::string& key);
  std::optional<PrefValue> get(const std::string& key) const;
  const PrefMap& all() const { return values_; }

  bool dirty() const { return !changed_.empty() || !removed_.empty(); }
  // Writes what changed since the last commit in one transaction. Returns false
  // (and keeps the changes pending) when the backend fails; lastError() then says why.
  bool commit();
  const std::string& lastError() const { return lastError_; }

 private:
  void put(const std::string& key, PrefValue v);
  std::unique_ptr<PreferencesBackend> backend_;
  PrefMap values_;
  PrefMap changed_;
  std::map<std::string, bool> removed_;
  std::string lastError_;
};

// Keeps committed values in memory only (tests, and a fallback).
class MemoryPreferencesBackend : public PreferencesBackend {
 public:
  PrefMap load() override { return stored; }
  void commit(const PrefMap& changes, const std::map<std::string, bool>& removed) override;
  PrefMap stored;
  int commits = 0;
};

}  // namespace platform
