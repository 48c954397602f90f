/*
 * Files and environment variables changed through these helpers are real, and are cleaned up or
 * put back when the helper goes out of scope. The log and HTTP recorders instead keep what the
 * code under test hands them, for the test to inspect. Recorded requests stay pending until a test
 * marks them done, and the caller sees that because both sides share one request object. Several
 * helpers hand out callbacks tied to a LogLines object, so that object must be declared before
 * whatever logs into it.
 */
#pragma once
// Helpers shared by the backend tests: a scratch folder, captured log lines, a saved
// environment variable, and an HTTP client that records what it was asked to send.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/SqlitePreferencesBackend.h"
#include "platform/services/Http.h"
#include "support/Files.h"

namespace backend_test {

class TempDir {
 public:
  TempDir() : path_(testing_support::makeTempDir("vantry-backends")) {}
  // The error_code form keeps a failed removal from throwing out of a destructor, and the test has
  // no use for the result. The check skips removal when there is no path.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Two copies would share one folder, and the first to be destroyed would delete it under the
  // other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Joins the names and creates nothing, so it also serves for paths that are meant to be missing.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct LogLines {
  std::vector<std::string> lines;
  // The callback holds this object's address, so the object must outlive whatever logs through it
  // and must not be moved meanwhile.
  auto fn() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  bool contains(const std::string& part) const {
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  size_t count(const std::string& part) const {
    size_t n = 0;
    // Counts matching lines, not matches: each comparison adds 0 or 1, even where a line holds the
    // text twice.
    for (const auto& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }
  std::string all() const {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
  }
};

// Sets a variable for the length of a scope, or removes it when the value is null. Scopes may nest
// on the same name, because they end in reverse order and each puts back what it found.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  // Empty when the variable was not set at all, which differs from being set to an empty string:
  // the first is undone with unsetenv, the second with setenv.
  std::optional<std::string> old_;
};

// The preferences store at `path` as the game opens it, logging into `log`.
inline std::unique_ptr<platform::Preferences> openPrefs(const std::string& path, LogLines& log) {
  // The store logs through a callback into the caller's object, which therefore has to outlive the
  // returned pointer.
  return std::make_unique<platform::Preferences>(
      std::make_unique<platform::SqlitePreferencesBackend>(path, log.fn()));
}

using testing_support::readFile;

// Replaces whatever the file held and writes the bytes unchanged. The parent folder has to exist
// already.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A store as a player at stage 130 leaves it: counters, a saved row of eggs, creatures found.
inline platform::PrefMap playerStore() {
  platform::PrefMap m;
  auto num = [&](const std::string& k, int v) { m[k] = {platform::PrefKind::Int, v, 0.0f, {}}; };
  auto text = [&](const std::string& k, const std::string& v) {
    m[k] = {platform::PrefKind::String, 0, 0.0f, v};
  };
  num("STAGE", 130);
  num("TOTALZBT", 1182);
  num("TOTALEGGSOPENED", 1182);
  num("TOTALCOINS", 2918);
  num("PLAYEDTIMES", 41);
  num("VIDEOSWATCHED", 7);
  m["TOTALTIMEGameplay"] = {platform::PrefKind::Float, 0, 312.5f, {}};
  text("GDPR", "1");
  text("GameplaySaves", "true");
  // Four text keys for each of ten eggs, with odd numbers visible and even ones not. Together with
  // the nine keys above that makes 49.
  for (int egg = 1; egg <= 10; ++egg) {
    char name[8];
    std::snprintf(name, sizeof name, "Egg%02d", egg);
    text(std::string(name) + "Visible", egg % 2 ? "true" : "false");
    text(std::string(name) + "Type", "Grass");
    text(std::string(name) + "Diff", "common");
    text(std::string(name) + "Animal", "creature-" + std::to_string(1000 + egg) + "-GL");
  }
  // Each round adds two keys, so 105 rounds take the store from 49 to 259. The counts run from 1
  // to 17 and start over: round 16 gives 17, round 17 gives 1.
  for (int c = 0; m.size() < 259; ++c) {
    std::string animal = "creature-" + std::to_string(2000 + c) + "-GL";
    text(animal, "true");
    num("QTD" + animal, 1 + c % 17);
  }
  return m;
}

inline void store(const std::string& path, const platform::PrefMap& values) {
  LogLines log;
  auto prefs = openPrefs(path, log);
  for (const auto& [k, v] : values) {
    // Each value goes through the setter for its kind, so it is stored under the type it has in
    // the map.
    switch (v.kind) {
      case platform::PrefKind::Int:
        prefs->setInt(k, v.i);
        break;
      case platform::PrefKind::Float:
        prefs->setFloat(k, v.f);
        break;
      case platform::PrefKind::String:
        prefs->setString(k, v.s);
        break;
    }
  }
  // On failure this leaves the helper but not the test that called it, which runs on with the
  // failure recorded. The assertion also requires the function to return void.
  ASSERT_TRUE(prefs->commit());
}

class RecordingHttpClient : public platform::HttpClient {
 public:
  struct Call {
    std::string method, url, body;
    std::map<std::string, std::string> headers;
    std::shared_ptr<platform::HttpRequest> request;
  };
  std::shared_ptr<platform::HttpRequest> get(const std::string& url,
                                             const std::map<std::string, std::string>& headers) override {
    return send("GET", url, "", headers);
  }
  std::shared_ptr<platform::HttpRequest> send(const std::string& method, const std::string& url,
                                              const std::string& body,
                                              const std::map<std::string, std::string>& headers) override {
    auto request = std::make_shared<platform::HttpRequest>();
    // The record and the caller share one request, so marking it done through the record completes
    // what the caller holds.
    calls.push_back(Call{method, url, body, headers, request});
    return request;
  }
  void poll() override {}
  void shutdown() override {}
  // Completes every call so far, failed or succeeded.
  void finishAll(bool ok, long status, const std::string& error) {
    // Calls that were answered before are overwritten as well, and the response body is left
    // alone.
    for (auto& call : calls) {
      call.request->done = true;
      call.request->response.ok = ok;
      call.request->response.status = status;
      call.request->response.error = error;
    }
  }
  // In the order they were sent. A new call may move the elements, so a reference into this vector
  // must not be kept across a send.
  std::vector<Call> calls;
};

}  // namespace backend_test
