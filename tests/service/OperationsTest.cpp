// What an operator watches: health and readiness, a Prometheus scrape, one log line per request,
// and storage failures that are logged once however often they happen.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "app/service/Metrics.h"
#include "app/service/Router.h"
#include "app/service/Storage.h"
#include "support/ServiceProcess.h"

namespace {

using nlohmann::json;
using servicetest::readFile;
using servicetest::ServiceProcess;
using servicetest::TempDir;
using namespace std::chrono_literals;

// The service is configured with this text and the tests send it as their bearer token. The first
// test also searches the log for it, so it must not be a string that log lines hold for some other
// reason.
constexpr const char* kOperator = "metrics-op-token";

// Parses a scrape with the Prometheus client library's own parser (the text format's rules) and
// checks each histogram: buckets never fall, +Inf is the count. Prints the samples as JSON.
constexpr const char* kScrapeCheck = R"(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
out = {}
for family in text_string_to_metric_families(open(sys.argv[1]).read()):
    buckets = {}
    for s in family.samples:
        key = s.name + json.dumps(dict(sorted(s.labels.items())), sort_keys=True)
        out[key] = s.value
        if s.name.endswith("_bucket"):
            labels = dict(s.labels); le = labels.pop("le")
            buckets.setdefault(json.dumps(labels, sort_keys=True), []).append((float(le), s.value))
    for labels, bs in buckets.items():
        values = [v for _, v in sorted(bs)]
        assert values == sorted(values), "buckets fall: %s %s" % (family.name, labels)
        count = out[family.name + "_count" + json.dumps(json.loads(labels), sort_keys=True)]
        assert values[-1] == count, "+Inf is not the count: %s" % family.name
    out[family.name + " type"] = family.type
print(json.dumps(out))
)";

// Gives one JSON object whose keys are a sample's name followed by its labels as JSON, such as
// vantry_requests_total{"route": "tree", "status": "200"}; a sample without labels ends in {}.
// When the script cannot run or fails, the result is not an object, so a caller checks is_object()
// before looking anything up.
json scrape(const std::string& text, const TempDir& dir) {
  const auto metrics = dir.write("metrics.txt", text);
  const auto script = dir.write("check.py", kScrapeCheck);
  // stderr is joined to stdout so that a Python traceback or a failed assert lands in `out`, where
  // the expectation on the exit status prints it.
  const std::string command = "/usr/bin/python3 " + script.string() + " " + metrics.string() + " 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (const size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The pipe is read to its end before pclose waits for the script. A failed assert in the
    // script exits non-zero and is reported here.
    EXPECT_EQ(pclose(p), 0) << out;
  }
  // With exceptions off, text that is not JSON, the empty string included, comes back as a
  // discarded value instead of throwing.
  return json::parse(out, nullptr, false);
}

TEST(Operations, HealthReadinessAndAScrapeByThePrometheusRules) {
  TempDir dir;
  ServiceProcess service;
  std::string error;
  // Port 0 leaves the choice of a free port to the system, so runs do not collide; the clients ask
  // service.port() only after the start.
  ASSERT_TRUE(service.start({"--port", "0"}, dir.path() / "service.log",
                            {{"VANTRY_SERVICE_TOKEN", kOperator}}, error))
      << error;
  httplib::Client http("127.0.0.1", service.port());
  http.set_default_headers({{"Authorization", std::string("Bearer ") + kOperator}});
  for (const char* path : {"/healthz", "/readyz"}) {
    // A client without the default headers, since both probes have to answer a caller who has no
    // token.
    httplib::Client anyone("127.0.0.1", service.port());
    const auto r = anyone.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8") << path;
  }
  // The counts expected below come from these four requests: two PUTs make 2 for the tree route,
  // one POST of three lines makes 1 request but 3 stored events, and the unknown path makes 1
  // under "other". A request added here changes those numbers.
  ASSERT_EQ(http.Put("/users/A.json", "1", "application/json")->status, 200);
  ASSERT_EQ(http.Put("/users/B.json", "2", "application/json")->status, 200);
  ASSERT_EQ(http.Post("/collect", "{\"v\":1}\n{\"v\":2}\n{\"v\":3}\n", "application/json")->status, 200);
  ASSERT_EQ(http.Get("/nowhere")->status, 404);

  const auto r = http.Get("/metrics");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  const json samples = scrape(r->body, dir);
  ASSERT_TRUE(samples.is_object()) << r->body;
  // The script sorts the labels, so "route" comes before "status" in a key. The default of -1.0
  // tells a missing sample from one that is really 0.
  EXPECT_EQ(samples.value(R"(vantry_requests_total{"route": "tree", "status": "200"})", -1.0), 2);
  EXPECT_EQ(samples.value(R"(vantry_requests_total{"route": "collect", "status": "200"})", -1.0), 1);
  EXPECT_EQ(samples.value(R"(vantry_requests_total{"route": "other", "status": "404"})", -1.0), 1);
  EXPECT_EQ(samples.value(R"(vantry_request_duration_seconds_count{"route": "tree"})", -1.0), 2);
  EXPECT_EQ(samples.value("vantry_request_duration_seconds type", ""), "histogram");
  EXPECT_EQ(samples.value("vantry_events_stored_total{}", -1.0), 3);
  // Only a lower bound: the connection carrying the scrape is itself open, and those of the
  // earlier clients may or may not have been closed by then.
  EXPECT_GE(samples.value("vantry_connections_open{}", -1.0), 1);
  EXPECT_EQ(samples.value("vantry_storage_errors_total{}", -1.0), 0);
  EXPECT_EQ(samples.value("vantry_storage_retries_total{}", -1.0), 0);

  // One line per request: time, client, method, path, status, duration and the id the answer carries.
  const std::string id = http.Get("/healthz")->get_header_value("X-Request-Id");
  // The id becomes part of the pattern below; an empty one would let a line without an id match.
  ASSERT_FALSE(id.empty());
  // The log is read after the service has been stopped, so the search does not race with a process
  // that is still writing.
  service.stop(SIGTERM, 10s);
  const std::string log = readFile(dir.path() / "service.log");
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ 127\.0\.0\.1 GET /healthz 200 \d+\.\dms id=)" +
                        id + "\n");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  EXPECT_EQ(log.find(kOperator), std::string::npos);
}

// A database that has gone away: every statement fails the same way.
class GoneStorage : public service::Storage {
 public:
  void write(const std::function<void(service::Sql&)>&) override { fail(); }
  void read(const std::function<void(service::Sql&)>&) override { fail(); }
  const char* engine() const override { return "gone"; }

 private:
  // Throws the same message for reads and writes without running the work handed in. The test of
  // logging once rests on the text not changing from call to call.
  [[noreturn]] static void fail() {
    throw service::DatabaseError("server closed the connection unexpectedly");
  }
};

TEST(Operations, AStorageFailureIsLoggedOnceThenCountedAndNotReady) {
  service::Config config;
  config.token = kOperator;
  GoneStorage storage;
  service::Metrics metrics;
  service::Router router(config, storage, metrics);
  const service::Headers op = {{"Authorization", std::string("Bearer ") + kOperator}};
  // The counters belong to the process, not to this router, so earlier tests may have raised them;
  // only the difference is compared.
  const uint64_t before = service::storageCounters().errors;

  testing::internal::CaptureStderr();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(router.handle("PUT", "/users/A.json", op, "1").status, 500);
  // Readiness goes to the storage and fails with it, while health below stays 200, so a lost
  // database does not make the process look dead.
  EXPECT_EQ(router.handle("GET", "/readyz", {}, "").status, 503);
  EXPECT_EQ(router.handle("GET", "/healthz", {}, "").status, 200);
  const std::string err = testing::internal::GetCapturedStderr();

  size_t lines = 0;
  // Each search starts one character past the last hit, so every occurrence is counted, even two
  // on one line.
  for (size_t at = err.find("storage error"); at != std::string::npos; at = err.find("storage error", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << err;
  EXPECT_NE(err.find("storage error: server closed the connection unexpectedly"), std::string::npos) << err;
  // 50 failed PUTs and one failed readiness check make 51; the health check adds nothing. Failures
  // go on being counted after the log has gone quiet.
  EXPECT_EQ(service::storageCounters().errors - before, 51u);
  // Only the presence of the sample is checked, as its value depends on what ran earlier in the
  // process.
  EXPECT_NE(metrics.text().find("vantry_storage_errors_total "), std::string::npos);
}

// A pooled connection the database dropped (as at a server restart) is opened again and the
// request answered; /metrics counts the retry. Runs where VANTRY_TEST_PG_URL names a throw-away
// PostgreSQL database.
TEST(StorageEngines, ADroppedConnectionIsOpenedAgainAndCountedAsARetry) {
  const char* url = std::getenv("VANTRY_TEST_PG_URL");
  if (!url || !*url) GTEST_SKIP() << "VANTRY_TEST_PG_URL is not set";
  const auto storage = service::openStorage(url);
  service::Config config;
  service::Metrics metrics;
  service::Router router(config, *storage, metrics);
  ASSERT_EQ(router.handle("GET", "/readyz", {}, "").status, 200);  // a connection is now pooled

  // A storage of its own for ending and counting the connections. Asking through `storage` would
  // reopen its dropped connection before the retry is measured.
  const auto other = service::openStorage(url);
  // Counts the client connections to this database other than the one asking. It starts at -1, and
  // a null answer gives -1 too, so a missing result is never taken for "none left".
  auto othersLeft = [&] {
    long long n = -1;
    other->read([&](service::Sql& sql) {
      n = std::stoll(sql.query("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND backend_type = 'client backend'")[0][0]
                         .value_or("-1"));
    });
    return n;
  };
  // This ends the other client connections to the database, whoever holds them, which is one
  // reason it has to be a throw-away one.
  other->write([](service::Sql& sql) {
    sql.run(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid "
        "<> "
        "pg_backend_pid() AND backend_type = 'client backend'");
  });
  // pg_terminate_backend only signals a backend and may return before it has gone, so this polls
  // for up to 100 × 20 ms, about two seconds.
  for (int i = 0; i < 100 && othersLeft() != 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(othersLeft(), 0);

  const uint64_t before = service::storageCounters().retries;
  // The router's pooled connection is dead by now; a 200 means it was replaced within this one
  // request.
  EXPECT_EQ(router.handle("GET", "/readyz", {}, "").status, 200);
  std::smatch m;
  const std::string text = router.handle("GET", "/metrics", {}, "").body;
  // The newline in front ties the match to a sample line, since the HELP and TYPE lines that also
  // name the metric begin with #.
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\nvantry_storage_retries_total (\\d+)\n"))) << text;
  EXPECT_EQ(std::stoull(m[1]), before + 1);
  EXPECT_GE(std::stoull(m[1]), 1u);
}

}  // namespace
