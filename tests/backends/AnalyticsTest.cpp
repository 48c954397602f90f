/*
 * Drives two analytics senders through the same small batch of calls and checks the result as
 * parsed JSON lines, read back from a file for one and from recorded POST bodies for the other. On
 * the HTTP side an event goes into a queue, a poll posts the waiting lines as one batch, the test
 * fills in the answer by hand, and the next poll acts on it: the batch is removed, sent again,
 * split or dropped. Most of these tests run on a clock that moves when the test changes it, so
 * retry waits take no real time.
 */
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
  // A line that is not valid JSON makes the parse throw, so a blank or half-written line fails the
  // test instead of being skipped.
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// What the game does at start-up and in one batch of counters.
void playABatch(platform::Analytics& a) {
  a.setUserId("AAA0000");
  a.setUserProperty("sign_up_method", "Google");
  a.setSessionTimeout(1800);
  // The three events carry an integer, a floating-point number and a string. With the three
  // settings above they make six lines, and the tests rely on that count and order: the integer
  // event is at index 3.
  a.logEvent("AAA0000", "STAGE", 12LL);
  a.logEvent("AAA0000", "LEVEL_COMUNS", 2.5);
  a.logEvent("AAA0000", "DATE_FIRST", std::string("2024-01-31"));
}

}  // namespace

TEST(FileAnalytics, WritesNothingAtAllWhileCollectionIsOff) {
  TempDir dir;
  LogLines log;
  const std::string path = dir.file("analytics.jsonl");
  // Without the third argument collection starts off, which the next check pins down.
  platform::FileAnalytics analytics(path, log.fn());
  EXPECT_FALSE(analytics.collectionEnabled());
  playABatch(analytics);
  // Nothing is logged between on and off, so this shows that switching alone neither creates the
  // file nor writes out the id and property set while collection was off.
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
    // The flag is read on the next line with no polling between, so the callback has to run before
    // this call returns.
    analytics.checkDependencies([&](bool ok) { available = ok; });
    EXPECT_TRUE(available);
    playABatch(analytics);
  }
  auto lines = linesOf(path);
  // User id, user property, session timeout and three events: one line for each call in the batch.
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
  // The comparison above would also accept 12.0, because the JSON library compares numbers across
  // types. This check is what holds the counter to an integer.
  EXPECT_TRUE(lines[3]["value"].is_number_integer());
  EXPECT_EQ(lines[4]["value"], 2.5);
  EXPECT_EQ(lines[5]["value"], "2024-01-31");
  for (const auto& line : lines) EXPECT_TRUE(line["time"].is_number_integer());

  // A second run appends.
  platform::FileAnalytics again(path, {}, true);
  again.logEvent("", "PLAYEDTIMES", 3LL);
  // The writer is still open here, so its line must already be in the file when logEvent returns.
  // Six lines from the first run and one from this make seven.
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
  // Of the calls above, just the event logged while collection was on leaves a line. The id set
  // earlier gets no line of its own when collection starts, yet the event carries it.
  auto lines = linesOf(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "event");
  EXPECT_EQ(lines[0]["user"], "BBB1111");
}

TEST(FileAnalytics, AnUnwritableFileIsLoggedOnceAndTheGameGoesOn) {
  TempDir dir;
  LogLines log;
  // The parent folder does not exist and is not made by the sender, so each of the six calls in
  // the batch meets the same failure, and one log line stands for them all.
  platform::FileAnalytics analytics(dir.file("no-such-folder/analytics.jsonl"), log.fn(), true);
  playABatch(analytics);
  EXPECT_EQ(log.lines.size(), 1u) << log.all();
}

namespace {

// Does for a request body what linesOf does for a file: one JSON object per line, with a throw on
// anything else.
std::vector<json> bodyLines(const std::string& body) {
  std::vector<json> out;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// Fills in the request object that the client also holds. The client learns of the answer at its
// next poll, so a test has to poll after calling this before it checks the effects.
void answer(backend_test::RecordingHttpClient::Call& call, bool ok, long status) {
  call.request->done = true;
  call.request->response.ok = ok;
  call.request->response.status = status;
  // The error text carries the token so that a test can tell whether the client copies it into the
  // log.
  if (!ok) call.request->response.error = "connection error (token collector-token)";
}

// A collector client on a clock the test moves; the queue in a file of `dir` unless told otherwise.
struct Delivery {
  explicit Delivery(const std::string& queue, platform::DeliverySettings settings = {})
      : analytics(http, "http://127.0.0.1:8765/collect", "collector-token", queue, log.fn(), true, settings,
                  [this] { return now; }) {}
  // Members are built in this order and destroyed in reverse. The client uses the recorder, the
  // log and the clock, so it must stay last: it then starts after them and is gone before them.
  // The clock callback captures this object's address, so the object must not be copied or moved.
  backend_test::RecordingHttpClient http;
  LogLines log;
  double now = 100;
  platform::HttpAnalytics analytics;
};

}  // namespace

TEST(HttpAnalytics, SendsTheSameLinesInOneBatchOnlyWhileOn) {
  TempDir dir;
  Delivery d(dir.file("queue.sqlite3"));
  d.analytics.setCollectionEnabled(false);
  playABatch(d.analytics);
  d.analytics.poll();
  EXPECT_TRUE(d.http.calls.empty());
  // Events logged while collection is off are discarded, not queued for a later switch-on.
  EXPECT_EQ(d.analytics.queue().size(), 0u);

  d.analytics.setCollectionEnabled(true);
  d.analytics.setAppVersion("4.0.0");
  playABatch(d.analytics);
  EXPECT_TRUE(d.http.calls.empty()) << "sent at the frame's end, not one by one";
  d.analytics.poll();
  ASSERT_EQ(d.http.calls.size(), 1u);
  // A copy, not a reference: the second post below grows the vector of calls and may move its
  // elements, and this first call is still needed for comparing ids.
  const auto call = d.http.calls[0];
  EXPECT_EQ(call.method, "POST");
  EXPECT_EQ(call.headers.at("Authorization"), "Bearer collector-token");
  EXPECT_EQ(call.headers.at("Idempotency-Key").size(), 32u);
  EXPECT_EQ(call.body.find("collector-token"), std::string::npos);
  const auto lines = bodyLines(call.body);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3]["param"], "STAGE");
  EXPECT_EQ(lines[3]["value"], 12);
  for (const auto& line : lines) EXPECT_EQ(line["version"], "4.0.0");

  // The batch stays in the queue until a poll has seen a successful answer; sending it is not
  // enough to remove it.
  answer(d.http.calls[0], true, 200);
  d.analytics.poll();
  EXPECT_EQ(d.analytics.queue().size(), 0u);
  d.analytics.logEvent("AAA0000", "STAGE", 13LL);
  d.analytics.poll();
  ASSERT_EQ(d.http.calls.size(), 2u);
  EXPECT_NE(d.http.calls[1].headers.at("Idempotency-Key"), call.headers.at("Idempotency-Key"));
  EXPECT_EQ(bodyLines(d.http.calls[1].body).size(), 1u);
}

TEST(HttpAnalytics, AFailedBatchGoesAgainUnderItsIdAfterAGrowingJitteredWait) {
  TempDir dir;
  platform::DeliverySettings s;
  s.firstRetrySeconds = 4;
  s.longestRetrySeconds = 16;
  Delivery d(dir.file("queue.sqlite3"), s);
  playABatch(d.analytics);
  d.analytics.poll();
  ASSERT_EQ(d.http.calls.size(), 1u);
  const std::string id = d.http.calls[0].headers.at("Idempotency-Key");
  // The waits double up to the longest: 4, 8, 16, 16 seconds, each between half and all of it.
  for (double wait : {4.0, 8.0, 16.0, 16.0}) {
    const size_t sent = d.http.calls.size();
    // The failures alternate: with 1 or 3 calls sent the answer is status 503, with 2 or 4 it is
    // status 0, a failure with no HTTP status. Both kinds must lead to a retry.
    answer(d.http.calls.back(), false, d.http.calls.size() % 2 ? 503 : 0);
    const double failedAt = d.now;
    d.analytics.poll();
    // Moves the clock in quarter-second steps until another call appears, giving up one second
    // past the longest wait allowed, so a missing retry fails the assertion below rather than
    // looping forever.
    while (d.http.calls.size() == sent && d.now < failedAt + wait + 1) {
      d.now += 0.25;
      d.analytics.poll();
    }
    ASSERT_EQ(d.http.calls.size(), sent + 1);
    EXPECT_GE(d.now - failedAt, wait / 2);
    // The extra 0.25 is one clock step, since a retry is noticed at the first poll after it falls
    // due. For the 8 second wait the accepted range is 4 to 8.25 seconds.
    EXPECT_LE(d.now - failedAt, wait + 0.25);
    // The id and body must not change between attempts, so that a collector which did take the
    // batch can recognise the repeat.
    EXPECT_EQ(d.http.calls.back().headers.at("Idempotency-Key"), id);
    EXPECT_EQ(d.http.calls.back().body, d.http.calls[0].body);
  }
  // Four failures in a row leave one line in the log; the first success after them is reported
  // below.
  EXPECT_EQ(d.log.count("Analytics post failed"), 1u) << d.log.all();
  EXPECT_EQ(d.log.all().find("collector-token"), std::string::npos) << d.log.all();
  answer(d.http.calls.back(), true, 200);
  d.analytics.poll();
  EXPECT_EQ(d.analytics.queue().size(), 0u);
  EXPECT_TRUE(d.log.contains("takes events again")) << d.log.all();
}

TEST(HttpAnalytics, ABatchLeftUnansweredAtQuitGoesAgainUnderItsIdNextRun) {
  TempDir dir;
  std::string id, body;
  {
    platform::DeliverySettings s;
    // With no time allowed at quit, flush returns although the batch has no answer, which leaves
    // it in the queue file for the next run.
    s.quitSeconds = 0;
    Delivery d(dir.file("queue.sqlite3"), s);
    playABatch(d.analytics);
    d.analytics.poll();
    d.analytics.logEvent("AAA0000", "STAGE", 14LL);  // logged after the batch left: waits for the next
    d.analytics.flush();
    ASSERT_EQ(d.http.calls.size(), 1u);
    id = d.http.calls[0].headers.at("Idempotency-Key");
    body = d.http.calls[0].body;
  }
  Delivery next(dir.file("queue.sqlite3"));
  // Six lines of the unanswered batch and the one event logged after it.
  EXPECT_EQ(next.analytics.queue().size(), 7u);
  next.analytics.poll();
  ASSERT_EQ(next.http.calls.size(), 1u);
  EXPECT_EQ(next.http.calls[0].headers.at("Idempotency-Key"), id);
  // The later event must not slip into the repeated batch, or the same id would stand for
  // different contents.
  EXPECT_EQ(next.http.calls[0].body, body);
  answer(next.http.calls[0], true, 200);
  next.analytics.poll();
  // The poll that takes in the answer also sends the next batch, so no further poll is needed.
  ASSERT_EQ(next.http.calls.size(), 2u);
  EXPECT_EQ(bodyLines(next.http.calls[1].body).at(0)["value"], 14);
}

TEST(HttpAnalytics, AFullQueueDropsTheOldestAndCountsThem) {
  TempDir dir;
  platform::DeliverySettings s;
  s.capacity = 5;
  {
    Delivery d(dir.file("queue.sqlite3"), s);
    for (long long stage = 1; stage <= 8; ++stage) d.analytics.logEvent("AAA0000", "STAGE", stage);
    d.analytics.poll();
    EXPECT_EQ(d.analytics.queue().size(), 5u);
    EXPECT_EQ(d.analytics.queue().dropped(), 3);
    EXPECT_TRUE(d.log.contains("Analytics queue full (5 events): 3 oldest events dropped")) << d.log.all();
    ASSERT_EQ(d.http.calls.size(), 1u);
    std::vector<long long> sent;
    for (const auto& line : bodyLines(d.http.calls[0].body)) sent.push_back(line["value"].get<long long>());
    // Eight events into room for five: stages 1, 2 and 3 go, and 4 to 8 are sent in their original
    // order.
    EXPECT_EQ(sent, (std::vector<long long>{4, 5, 6, 7, 8}));
  }
  Delivery again(dir.file("queue.sqlite3"), s);
  EXPECT_EQ(again.analytics.queue().dropped(), 3) << "the count is kept with the queue";
}

TEST(HttpAnalytics, TooLargeIsSplitAndMalformedIsDropped) {
  Delivery d("");
  for (long long stage = 1; stage <= 6; ++stage) d.analytics.logEvent("AAA0000", "STAGE", stage);
  d.analytics.poll();
  ASSERT_EQ(d.http.calls.size(), 1u);
  // Status 413 says the body is too large. The six events become two batches of three, and the
  // first half leaves in the same poll.
  answer(d.http.calls[0], false, 413);
  d.analytics.poll();
  ASSERT_EQ(d.http.calls.size(), 2u) << "split at once, no wait";
  EXPECT_EQ(bodyLines(d.http.calls[1].body).size(), 3u);
  // The contents differ from the refused batch, so the half needs an id of its own.
  EXPECT_NE(d.http.calls[1].headers.at("Idempotency-Key"), d.http.calls[0].headers.at("Idempotency-Key"));
  // Status 400 is final for these three events: they are removed and counted as dropped, and the
  // same poll moves on to the other half, which starts at stage 4.
  answer(d.http.calls[1], false, 400);
  d.analytics.poll();
  EXPECT_EQ(d.analytics.queue().dropped(), 3);
  ASSERT_EQ(d.http.calls.size(), 3u);
  EXPECT_EQ(bodyLines(d.http.calls[2].body).at(0)["value"], 4);
  EXPECT_TRUE(d.log.contains("refused a batch of 3 events (status 400)")) << d.log.all();
}

TEST(HttpAnalytics, QuitSendsWhatWaitsThenStopsAtTheFirstFailure) {
  // A collector that answers at once: every batch goes, in order, within the quit's time.
  struct Answering : backend_test::RecordingHttpClient {
    // Flush is the sole caller of poll in this test, so it has to poll the HTTP client itself to
    // see any answer. Calls answered earlier are simply given the same answer again.
    void poll() override {
      for (auto& call : calls) answer(call, fail == 0, fail == 0 ? 200 : fail);
    }
    long fail = 0;
  };
  for (long fail : {0L, 503L}) {
    Answering http;
    platform::DeliverySettings s;
    s.batchLines = 4;
    s.longestRetrySeconds = 1000;
    platform::HttpAnalytics analytics(http, "http://127.0.0.1:8765/collect", "", "", {}, true, s);
    http.fail = fail;
    for (long long stage = 1; stage <= 10; ++stage) analytics.logEvent("AAA0000", "STAGE", stage);
    analytics.flush();
    // Ten events at four to a batch make posts of 4, 4 and 2. With 503 the first post fails, flush
    // stops there, and all ten events stay queued.
    EXPECT_EQ(http.calls.size(), fail ? 1u : 3u);
    EXPECT_EQ(analytics.queue().size(), fail ? 10u : 0u);
  }
}

TEST(HttpAnalytics, WithoutATokenNoAuthorizationIsSent) {
  backend_test::RecordingHttpClient http;
  platform::HttpAnalytics analytics(http, "http://127.0.0.1:8765/analytics", "", "", {}, true);
  analytics.logEvent("AAA0000", "STAGE", 1LL);
  analytics.poll();
  ASSERT_EQ(http.calls.size(), 1u);
  // The header is left out altogether, not sent with an empty credential.
  EXPECT_EQ(http.calls[0].headers.count("Authorization"), 0u);
}
