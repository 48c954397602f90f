/*
 * Serves reads from an in-memory map that the constructor fills once from the backend. Setters go
 * through put, which updates that map and the pending changes, while remove records a pending
 * deletion. A key is never pending in both sets, so commit can pass them on without conflict.
 */
#include "platform/services/Preferences.h"

#include <exception>
#include <limits>

namespace platform {

int addSaturated(int a, int b) {
  // Widened before adding, since int overflow is undefined: 2147483647 + 1 becomes 2147483648 here
  // and returns as 2147483647.
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

Preferences::Preferences(std::unique_ptr<PreferencesBackend> backend) : backend_(std::move(backend)) {
  if (backend_) values_ = backend_->load();
}

Preferences::~Preferences() = default;

std::optional<PrefValue> Preferences::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int Preferences::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == PrefKind::Int ? it->second.i : def;
}

float Preferences::getFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == PrefKind::Float ? it->second.f : def;
}

std::string Preferences::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.kind == PrefKind::String ? it->second.s : def;
}

void Preferences::put(const std::string& key, PrefValue v) {
  removed_.erase(key);
  // The copy must come before the move below, which leaves v's string unspecified.
  changed_[key] = v;
  values_[key] = std::move(v);
}

void Preferences::setInt(const std::string& key, int v) { put(key, PrefValue{PrefKind::Int, v, 0.0f, {}}); }
void Preferences::setFloat(const std::string& key, float v) {
  put(key, PrefValue{PrefKind::Float, 0, v, {}});
}
void Preferences::setString(const std::string& key, const std::string& v) {
  put(key, PrefValue{PrefKind::String, 0, 0.0f, v});
}

// A key holding a float or string starts from 0 and is overwritten as an int.
int Preferences::addInt(const std::string& key, int delta) {
  int value = addSaturated(getInt(key, 0), delta);
  setInt(key, value);
  return value;
}

bool Preferences::has(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::remove(const std::string& key) {
  if (!values_.erase(key) && !changed_.count(key)) return;
  changed_.erase(key);
  removed_[key] = true;
}

bool Preferences::commit() {
  if (!dirty()) return true;
  // Without a backend the values stay readable in memory and only the pending sets are emptied.
  if (!backend_) {
    changed_.clear();
    removed_.clear();
    return true;
  }
  try {
    backend_->commit(changed_, removed_);
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  } catch (...) {
    lastError_ = "the store refused the commit";
    return false;
  }
  // Reached only when the backend did not throw, so after a failure the pending sets survive for
  // the next commit.
  lastError_.clear();
  changed_.clear();
  removed_.clear();
  return true;
}

void MemoryPreferencesBackend::commit(const PrefMap& changes, const std::map<std::string, bool>& removed) {
  // Removals run first, so a key present in both arguments would end up stored.
  for (auto& [k, v] : removed) stored.erase(k);
  for (auto& [k, v] : changes) stored[k] = v;
  ++commits;
}

}  // namespace platform
