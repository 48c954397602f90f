/*
 * Exercises an HTTP client that wraps another one and adds a per-install bearer credential to
 * writes for a registered service. The first write triggers a sign-up and waits; when a poll finds
 * the answer, the credential is saved to a file and the waiting writes go out with it, or they
 * fail if no usable credential came back. A later run reads the file and skips the sign-up. The
 * tests play the server by filling in answers on the recording client underneath, then polling.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "BackendTestSupport.h"
#include "platform/backends/InstallCredentials.h"

namespace {

using backend_test::LogLines;
using backend_test::RecordingHttpClient;
using backend_test::TempDir;
using platform::InstallCredentials;

constexpr const char* kSignup = "http://127.0.0.1:8787/signup";
const std::string kToken = "vi1_" + std::string(64, 'a');

struct Fixture {
  TempDir dir;
  LogLines log;
  // Borrowed from the client, which owns the recorder. It is valid until the next open, which puts
  // a new recorder in its place.
  RecordingHttpClient* http = nullptr;
  std::unique_ptr<InstallCredentials> client;

  // Calling this again plays the next run of the game: the credentials file and the log carry
  // over, while the client is new and the recorder starts with no calls, so call numbers begin
  // again at 0.
  void open() {
    auto recording = std::make_unique<RecordingHttpClient>();
    http = recording.get();
    client = std::make_unique<InstallCredentials>(std::move(recording), file(), log.fn());
    client->addService("http://127.0.0.1:8787/", kSignup);
  }
  std::string file() const { return dir.file("service-credentials.json"); }
  // Takes effect for the client at its next poll. Asking for a call that was never made throws,
  // which fails the test at that point.
  void answer(size_t call, long status, const std::string& body) {
    auto& r = *http->calls.at(call).request;
    r.done = true;
    r.response.ok = status >= 200 && status < 300;
    r.response.status = status;
    r.response.body = body;
    if (!r.response.ok) r.response.error = "connection error: HTTP status " + std::to_string(status);
  }
};

TEST(InstallCredentials, WritesWaitForTheSignUpThenGoWithTheCredentialItKeeps) {
  Fixture f;
  f.open();
  auto first = f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "1", {});
  auto second = f.client->send("POST", "http://127.0.0.1:8787/collect", "{}", {});
  // One sign-up, and nothing else sent before it answers; reads and other hosts pass untouched.
  ASSERT_EQ(f.http->calls.size(), 1u);
  EXPECT_EQ(f.http->calls[0].method, "POST");
  EXPECT_EQ(f.http->calls[0].url, kSignup);
  f.client->get("http://127.0.0.1:8787/qel_ws.php");
  f.client->send("PUT", "http://elsewhere.example/x.json", "1", {});
  EXPECT_EQ(f.http->calls[1].headers.count("Authorization"), 0u);
  EXPECT_EQ(f.http->calls[2].headers.count("Authorization"), 0u);

  // Call 0 was the sign-up, and 1 and 2 went straight through. The two held writes therefore
  // become calls 3 and 4, in the order they were made.
  f.answer(0, 200, nlohmann::json{{"token", kToken}}.dump());
  f.client->poll();
  ASSERT_EQ(f.http->calls.size(), 5u);
  for (size_t i : {3u, 4u}) EXPECT_EQ(f.http->calls[i].headers.at("Authorization"), "Bearer " + kToken);
  EXPECT_EQ(f.http->calls[3].url, "http://127.0.0.1:8787/users/A.json");
  EXPECT_EQ(f.http->calls[4].body, "{}");
  // What the caller holds completes with the real answer.
  EXPECT_FALSE(first->done);
  f.answer(3, 200, "1");
  // A 403 is handed to the caller as it stands; it is an answer about this write.
  f.answer(4, 403, "{}");
  f.client->poll();
  EXPECT_TRUE(first->done && first->response.ok);
  EXPECT_TRUE(second->done);
  EXPECT_EQ(second->response.status, 403);

  // Kept for the player only, and never logged.
  EXPECT_EQ(std::filesystem::status(f.file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(f.log.all().find(kToken), std::string::npos) << f.log.all();
  // The next run sends with it at once.
  f.open();
  f.client->send("DELETE", "http://127.0.0.1:8787/users/A.json", "", {});
  // One call means that the write went out directly, with the credential read from the file and no
  // new sign-up.
  ASSERT_EQ(f.http->calls.size(), 1u);
  EXPECT_EQ(f.http->calls[0].headers.at("Authorization"), "Bearer " + kToken);
  // A token given by the caller (the operator's, say) is left as it is.
  f.client->send("PUT", "http://127.0.0.1:8787/x.json", "1", {{"Authorization", "Bearer given"}});
  EXPECT_EQ(f.http->calls[1].headers.at("Authorization"), "Bearer given");
}

TEST(InstallCredentials, AFailedSignUpFailsTheWaitingWritesAndIsNotRetriedAtOnce) {
  // A server error, then three answers with status 200 that give no usable credential: the token
  // is missing, contains a space, or the body is not JSON. A success status alone must not count
  // as signing up.
  const std::vector<std::pair<long, std::string>> answers = {{500, R"({"error":"storage failed"})"},
                                                             {200, R"({"no":"token"})"},
                                                             {200, R"({"token":"has a space"})"},
                                                             {200, "not json"}};
  for (const auto& [status, body] : answers) {
    SCOPED_TRACE(body);
    Fixture f;
    f.open();
    auto write = f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "1", {});
    f.answer(0, status, body);
    f.client->poll();
    EXPECT_TRUE(write->done);
    EXPECT_FALSE(write->response.ok);
    EXPECT_TRUE(f.log.contains("Sign-up at " + std::string(kSignup) + " failed")) << f.log.all();
    auto later = f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "2", {});
    // This write fails without a poll and without another sign-up: the recorder still shows the
    // single first call.
    EXPECT_TRUE(later->done);
    EXPECT_EQ(f.http->calls.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(f.file()));
  }
}

TEST(InstallCredentials, AForgottenCredentialOrADamagedFileMeansSigningUpAgain) {
  Fixture f;
  // The file is a JSON object that maps the sign-up address to its token. Writing it before
  // opening makes the client start with a credential.
  backend_test::writeFile(f.file(), nlohmann::json{{kSignup, kToken}}.dump());
  f.open();
  f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "1", {});
  // Call 0 is the write itself, sent with the saved credential. A 401 makes the client forget that
  // credential, so the next write has to begin with a sign-up, which is call 1.
  f.answer(0, 401, R"({"error":"a valid bearer token is required"})");
  f.client->poll();
  EXPECT_TRUE(f.log.contains("signs up again"));
  f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "1", {});
  ASSERT_EQ(f.http->calls.size(), 2u);
  EXPECT_EQ(f.http->calls[1].url, kSignup);

  // A cut-off object, an array, and a number where the token belongs. Each is treated like having
  // no file, so the first write leads to a sign-up and nothing else is sent.
  for (const std::string damaged : {"{", "[1,2]", R"({"http://127.0.0.1:8787/signup":5})"}) {
    backend_test::writeFile(f.file(), damaged);
    f.open();
    f.client->send("PUT", "http://127.0.0.1:8787/users/A.json", "1", {});
    ASSERT_EQ(f.http->calls.size(), 1u) << damaged;
    EXPECT_EQ(f.http->calls[0].url, kSignup) << damaged;
  }
}

}  // namespace
