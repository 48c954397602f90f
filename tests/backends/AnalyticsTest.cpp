#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BackendTestSupport.h"
#include "platform/backends/FileAnalytics.h"
#include "platform/backends/HttpAnalytics.h"

using backend_test::LogLines;
using backend_test::TempDir;
using nlohmann::json;

namespace {

std::vector<json> linesOf(const std::string& path) {
  std::vector<json> out;
  std::istringstream in(backend_test::readFile(path));
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// What the game does at start-up and in one batch of counters.
void playABatch(platform::Analytics& a) {
  a.setUserId("AAA0000");
  a.setUserProperty("sign_up_method", "Google");
  a.setSessionTimeout(1800);
  a.logEvent("AAA0000", "STAGE", 12LL);
  a.logEvent("AAA0000", "LEVEL_COMUNS", 2.5);
  a.logEvent("AAA0000", "DATE_FIRST", std::string("2024-01-31"));
}

}  // namespace

TEST(FileAnalytics, WritesNothingAtAllWhileCollectionIsOff) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("analytics.jsonl");
  platform::FileAnalytics analytics(path, log.fn());
  EXPECT_FALSE(analytics.collectionEnabled());
  playABatch(analytics);
  analytics.setCollectionEnabled(true);
  analytics.setCollectionEnabled(false);
  playABatch(analytics);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(FileAnalytics, AppendsOneJsonObjectPerLineWhileOn) {
  TempDir dir;
  const std::string path = dir.file("analytics.jsonl");
  {
    platform::FileAnalytics analytics(path, {}, true);
    bool available = false;
    analytics.checkDependencies([&](bool ok) { available = ok; });
    EXPECT_TRUE(available);
    playABatch(analytics);
  }
  auto lines = linesOf(path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["type"], "userId");
  EXPECT_EQ(lines[0]["user"], "AAA0000");
  EXPECT_EQ(lines[1]["type"], "userProperty");
  EXPECT_EQ(lines[1]["name"], "sign_up_method");
  EXPECT_EQ(lines[1]["value"], "Google");
  EXPECT_EQ(lines[2]["seconds"], 1800.0);
  EXPECT_EQ(lines[3]["type"], "event");
  EXPECT_EQ(lines[3]["name"], "AAA0000");
  EXPECT_EQ(lines[3]["param"], "STAGE");
  EXPECT_EQ(lines[3]["value"], 12);
  EXPECT_TRUE(lines[3]["value"].is_number_integer());
  EXPECT_EQ(lines[4]["value"], 2.5);
  EXPECT_EQ(lines[5]["value"], "2024-01-31");
  for (const auto& line : lines) EXPECT_TRUE(line["time"].is_number_integer());

  // A second run appends.
  platform::FileAnalytics again(path, {}, true);
  again.logEvent("", "PLAYEDTIMES", 3LL);
  EXPECT_EQ(linesOf(path).size(), 7u);
  EXPECT_EQ(linesOf(path).back()["name"], "");
}

TEST(FileAnalytics, SwitchingOffStopsAndOnResumesWithTheRememberedId) {
  TempDir dir;
  const std::string path = dir.file("analytics.jsonl");
  platform::FileAnalytics analytics(path, {}, false);
  analytics.setUserId("BBB1111");  // remembered, not written
  analytics.setCollectionEnabled(true);
  analytics.logEvent("BBB1111", "STAGE", 2LL);
  analytics.setCollectionEnabled(false);
  analytics.logEvent("BBB1111", "GDPR", std::string("No"));
  auto lines = linesOf(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "event");
  EXPECT_EQ(lines[0]["user"], "BBB1111");
}

TEST(FileAnalytics, AnUnwritableFileIsLoggedOnceAndTheGameGoesOn) {
  TempDir dir;
  LogLines log;
  platform::FileAnalytics analytics(dir.file("no-such-folder/analytics.jsonl"), log.fn(), true);
  playABatch(analytics);
  EXPECT_EQ(log.lines.size(), 1u) << log.all();
}

TEST(HttpAnalytics, PostsTheSameLinesOnlyWhileOn) {
  backend_test::RecordingHttpClient http;
  LogLines log;
  platform::HttpAnalytics analytics(http, "http://127.0.0.1:8765/analytics", "collector-token", log.fn());
  playABatch(analytics);
  EXPECT_TRUE(http.calls.empty());

  analytics.setCollectionEnabled(true);
  playABatch(analytics);
  ASSERT_EQ(http.calls.size(), 6u);
  for (const auto& call : http.calls) {
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.url, "http://127.0.0.1:8765/analytics");
    EXPECT_EQ(call.headers.at("Authorization"), "Bearer collector-token");
    EXPECT_EQ(call.body.find('\n'), std::string::npos);
    EXPECT_EQ(call.body.find("collector-token"), std::string::npos);
  }
  auto event = json::parse(http.calls[3].body);
  EXPECT_EQ(event["param"], "STAGE");
  EXPECT_EQ(event["value"], 12);

  analytics.setCollectionEnabled(false);
  playABatch(analytics);
  EXPECT_EQ(http.calls.size(), 6u);

  http.finishAll(false, 0, "connection error (token collector-token)");
  analytics.poll();
  EXPECT_TRUE(log.contains("Analytics post failed")) << log.all();
  EXPECT_EQ(log.all().find("collector-token"), std::string::npos) << log.all();
}

TEST(HttpAnalytics, WithoutATokenNoAuthorizationIsSent) {
  backend_test::RecordingHttpClient http;
  platform::HttpAnalytics analytics(http, "http://127.0.0.1:8765/analytics", "", {}, true);
  analytics.logEvent("AAA0000", "STAGE", 1LL);
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].headers.count("Authorization"), 0u);
}
