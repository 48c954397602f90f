#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "BackendTestSupport.h"
#include "platform/backends/RestTreeDatabase.h"
#include "platform/backends/SqliteTreeDatabase.h"

using backend_test::LogLines;
using backend_test::TempDir;
using platform::SqliteTreeDatabase;
using platform::TreePath;

namespace {

struct NameCase {
  std::string name, segment;
};

class TreePathEscape : public testing::TestWithParam<NameCase> {};

TreePath pathOf(std::initializer_list<std::string> names) {
  TreePath p;
  for (const auto& n : names) p = p.child(n);
  return p;
}

}  // namespace

TEST_P(TreePathEscape, ANameBecomesExactlyOneLiteralSegment) {
  TreePath p = TreePath().child("users").child(GetParam().name);
  ASSERT_EQ(p.segments().size(), 2u);
  EXPECT_EQ(p.segments()[1], GetParam().segment);
  EXPECT_EQ(p.str(), "users/" + GetParam().segment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TreePathEscape,
    testing::Values(NameCase{"a/b", "a%2Fb"}, NameCase{"..", "%2E%2E"}, NameCase{".", "%2E"},
                    NameCase{"", "%"}, NameCase{"x.y", "x%2Ey"}, NameCase{"%2F", "%252F"},
                    NameCase{"a\\b", "a%5Cb"}, NameCase{"#$[]", "%23%24%5B%5D"},
                    NameCase{"line\nbreak\t", "line%0Abreak%09"}, NameCase{"\x7f", "%7F"},
                    NameCase{"../../etc", "%2E%2E%2F%2E%2E%2Fetc"}, NameCase{"AAA0000", "AAA0000"},
                    NameCase{"Brazil-BR", "Brazil-BR"}, NameCase{"Côte d'Ivoire-CI", "Côte d'Ivoire-CI"},
                    NameCase{"20240131", "20240131"}));

TEST(TreePath, DistinctNamesNeverShareASegment) {
  std::vector<std::string> names{
      "",    "%", "%25", ".", "%2E", "..", "/", "%2F", "a/b", "a%2Fb", "a.b", "a%2Eb", std::string("\0", 1),
      "%00", " ", "%20"};
  std::set<std::string> segments;
  for (const auto& n : names) segments.insert(TreePath::escapeName(n));
  EXPECT_EQ(segments.size(), names.size());
}

TEST(TreePath, JoinsSegmentsWithSlashes) {
  EXPECT_EQ(TreePath().str(), "");
  EXPECT_EQ(pathOf({"online", "20240131", "1430", "AAA0000"}).str(), "online/20240131/1430/AAA0000");
}

class SqliteTree : public testing::Test {
 protected:
  std::unique_ptr<SqliteTreeDatabase> open() {
    return std::make_unique<SqliteTreeDatabase>(dir.file("tree.sqlite3"), log.fn(), false);
  }
  TempDir dir;
  LogLines log;
};

TEST_F(SqliteTree, SetThenGetGivesTheValueBackInItsMemberOrder) {
  auto db = open();
  auto user = pathOf({"users", "AAA0000"});
  db->set(user, R"({"userId":"AAA0000","stage":3,"coins":12.5,"consent":"Yes","ok":true,"tags":[1,"a"]})");
  EXPECT_EQ(db->get(user),
            R"({"userId":"AAA0000","stage":3,"coins":12.5,"consent":"Yes","ok":true,"tags":[1,"a"]})");
  EXPECT_EQ(db->get(user.child("stage")), "3");
  EXPECT_EQ(db->get(user.child("missing")), std::nullopt);
  EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(SqliteTree, AParentShowsChildrenSetSeparately) {
  auto db = open();
  auto user = pathOf({"users", "AAA0000"});
  db->set(user, R"({"userId":"AAA0000","stage":3})");
  db->set(user.child("Stage"), R"({"total":4})");
  db->set(user.child("Dates"), R"({"first":"2024-01-31"})");
  EXPECT_EQ(db->get(user),
            R"({"userId":"AAA0000","stage":3,"Stage":{"total":4},"Dates":{"first":"2024-01-31"}})");
  EXPECT_EQ(
      db->get(pathOf({"users"})),
      R"({"AAA0000":{"userId":"AAA0000","stage":3,"Stage":{"total":4},"Dates":{"first":"2024-01-31"}}})");
}

TEST_F(SqliteTree, SettingANodeReplacesItsWholeSubtreeButKeepsItsPlace) {
  auto db = open();
  auto node = pathOf({"n"});
  db->set(node, R"({"a":1,"b":{"x":1,"y":2},"c":3})");
  db->set(node.child("b"), R"({"z":9})");
  EXPECT_EQ(db->get(node), R"({"a":1,"b":{"z":9},"c":3})");
  db->set(node.child("a"), R"("text")");
  EXPECT_EQ(db->get(node), R"({"a":"text","b":{"z":9},"c":3})");
  db->set(node, R"({"only":true})");
  EXPECT_EQ(db->get(node), R"({"only":true})");
  EXPECT_EQ(db->get(node.child("b")), std::nullopt);
}

TEST_F(SqliteTree, AChildUnderALeafTurnsTheLeafIntoAnObject) {
  auto db = open();
  db->set(pathOf({"a"}), "5");
  db->set(pathOf({"a", "b", "c"}), "1");
  EXPECT_EQ(db->get(pathOf({"a"})), R"({"b":{"c":1}})");
}

TEST_F(SqliteTree, RemoveDeletesTheSubtreeAndEmptyParents) {
  auto db = open();
  db->set(pathOf({"userByLevel", "3", "AAA0000"}), R"({"days":2})");
  db->set(pathOf({"userByLevel", "4", "AAA0000"}), R"({"days":2})");
  db->set(pathOf({"userByLevel", "4", "BBB1111"}), R"({"days":5})");
  db->remove(pathOf({"userByLevel", "3", "AAA0000"}));
  EXPECT_EQ(db->get(pathOf({"userByLevel", "3"})), std::nullopt);
  db->remove(pathOf({"userByLevel", "4", "AAA0000"}));
  EXPECT_EQ(db->get(pathOf({"userByLevel"})), R"({"4":{"BBB1111":{"days":5}}})");
  db->remove(pathOf({"userByLevel"}));
  EXPECT_EQ(db->get(pathOf({"userByLevel"})), std::nullopt);
  db->remove(pathOf({"never", "there"}));
  EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(SqliteTree, NullAndEmptyObjectsAreNoNode) {
  auto db = open();
  db->set(pathOf({"p", "a"}), "1");
  db->set(pathOf({"p", "b"}), "2");
  db->set(pathOf({"p", "a"}), "null");
  EXPECT_EQ(db->get(pathOf({"p"})), R"({"b":2})");
  db->set(pathOf({"p"}), R"({"b":{},"c":null,"d":{"e":{}}})");
  EXPECT_EQ(db->get(pathOf({"p"})), std::nullopt);
}

TEST_F(SqliteTree, InvalidJsonIsRefusedAndNothingChanges) {
  auto db = open();
  auto node = pathOf({"users", "AAA0000"});
  db->set(node, R"({"stage":1})");
  for (const char* bad : {"{bad", "", "{\"a\":1} trailing", "'single'", "{\"a\":\"\xff\"}"}) {
    log.lines.clear();
    db->set(node, bad);
    EXPECT_TRUE(log.contains("refused")) << bad;
  }
  EXPECT_EQ(db->get(node), R"({"stage":1})");
}

TEST_F(SqliteTree, MemberNamesAreEscapedLikePathNames) {
  auto db = open();
  db->set(pathOf({"c"}), R"({"St. Lucia-LC":1,"a/b":{"..":2}})");
  EXPECT_EQ(db->get(pathOf({"c"})), R"({"St%2E Lucia-LC":1,"a%2Fb":{"%2E%2E":2}})");
  EXPECT_EQ(db->get(pathOf({"c", "a/b", ".."})), "2");
  EXPECT_EQ(db->get(pathOf({"c", "a", "b"})), std::nullopt);
}

TEST_F(SqliteTree, SiblingsThatShareAPrefixStayApart) {
  auto db = open();
  db->set(pathOf({"u", "a"}), R"({"x":1})");
  db->set(pathOf({"u", "a0"}), "2");
  db->set(pathOf({"u", "ab"}), "3");
  db->set(pathOf({"u", "a-b"}), "4");
  db->set(pathOf({"u", "a%"}), "5");
  EXPECT_EQ(db->get(pathOf({"u", "a"})), R"({"x":1})");
  db->remove(pathOf({"u", "a"}));
  EXPECT_EQ(db->get(pathOf({"u"})), R"({"a0":2,"ab":3,"a-b":4,"a%25":5})");
}

TEST_F(SqliteTree, TheRootHoldsEverythingAndOnlyObjects) {
  auto db = open();
  EXPECT_EQ(db->get(TreePath()), std::nullopt);
  db->set(pathOf({"a"}), "1");
  db->set(pathOf({"b", "c"}), "2");
  EXPECT_EQ(db->get(TreePath()), R"({"a":1,"b":{"c":2}})");
  db->set(TreePath(), "7");
  EXPECT_TRUE(log.contains("refused"));
  db->set(TreePath(), R"({"z":{"y":1}})");
  EXPECT_EQ(db->get(TreePath()), R"({"z":{"y":1}})");
  db->remove(TreePath());
  EXPECT_EQ(db->get(TreePath()), std::nullopt);
}

TEST_F(SqliteTree, TooDeepAWriteIsRefused) {
  auto db = open();
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "{\"d\":";
  deep += "1" + std::string(40, '}');
  db->set(pathOf({"deep"}), deep);
  EXPECT_TRUE(log.contains("deeper"));
  EXPECT_EQ(db->get(pathOf({"deep"})), std::nullopt);
}

TEST_F(SqliteTree, WritesSurviveReopening) {
  {
    auto db = open();
    db->set(pathOf({"users", "AAA0000"}), R"({"b":1,"a":2})");
    db->set(pathOf({"countries", "Brazil-BR"}), R"({"country":"Brazil"})");
  }
  auto db = open();
  EXPECT_EQ(db->get(TreePath()),
            R"({"users":{"AAA0000":{"b":1,"a":2}},"countries":{"Brazil-BR":{"country":"Brazil"}}})");
  db->set(pathOf({"users", "AAA0000", "c"}), "3");
  EXPECT_EQ(db->get(pathOf({"users", "AAA0000"})), R"({"b":1,"a":2,"c":3})");
}

TEST_F(SqliteTree, ADamagedFileIsMovedAside) {
  backend_test::writeFile(dir.file("tree.sqlite3"), "not a database at all");
  auto db = open();
  EXPECT_TRUE(db->isOpen());
  EXPECT_TRUE(log.contains("moved aside")) << log.all();
  EXPECT_EQ(backend_test::readFile(dir.file("tree.sqlite3.corrupt-1")), "not a database at all");
  db->set(pathOf({"a"}), "1");
  EXPECT_EQ(db->get(pathOf({"a"})), "1");
}

TEST_F(SqliteTree, TheDependencyCheckCompletesInlineOrOnAWorkerThread) {
  {
    auto db = open();
    std::thread::id caller;
    bool ok = false;
    db->checkDependencies([&](bool available) {
      ok = available;
      caller = std::this_thread::get_id();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(caller, std::this_thread::get_id());
  }
  SqliteTreeDatabase db(dir.file("tree.sqlite3"), log.fn(), true);
  std::promise<std::pair<bool, std::thread::id>> result;
  db.checkDependencies([&](bool available) { result.set_value({available, std::this_thread::get_id()}); });
  auto [available, thread] = result.get_future().get();
  EXPECT_TRUE(available);
  EXPECT_NE(thread, std::this_thread::get_id());
  // A second check joins the first thread before starting its own.
  std::atomic<bool> again{false};
  db.checkDependencies([&](bool) { again = true; });
  db.checkDependencies([](bool) {});
  EXPECT_TRUE(again);
}

TEST(RestTreeDatabase, PutsAndDeletesNodeUrlsWithTheTokenOnlyInAHeader) {
  backend_test::RecordingHttpClient http;
  LogLines log;
  platform::RestTreeDatabase db(http, "http://127.0.0.1:8765/db/", "s3cr3t-token", log.fn());
  bool ok = false;
  db.checkDependencies([&](bool available) { ok = available; });
  EXPECT_TRUE(ok);

  db.set(pathOf({"users", "AAA0000"}), R"({"stage":1})");
  db.set(pathOf({"countries", "Côte d'Ivoire-CI", "a/b"}), R"({"c":1})");
  db.remove(pathOf({"userByLevel", "3", "AAA0000"}));
  db.set(pathOf({"users", "AAA0000"}), "{not json");
  ASSERT_EQ(http.calls.size(), 3u);
  EXPECT_EQ(http.calls[0].method, "PUT");
  EXPECT_EQ(http.calls[0].url, "http://127.0.0.1:8765/db/users/AAA0000.json");
  EXPECT_EQ(http.calls[0].body, R"({"stage":1})");
  EXPECT_EQ(http.calls[0].headers.at("Authorization"), "Bearer s3cr3t-token");
  // The escaped name is escaped once more, so the server's decoding gives "a%2Fb" back.
  EXPECT_EQ(http.calls[1].url, "http://127.0.0.1:8765/db/countries/C%C3%B4te%20d%27Ivoire-CI/a%252Fb.json");
  EXPECT_EQ(http.calls[2].method, "DELETE");
  EXPECT_EQ(http.calls[2].url, "http://127.0.0.1:8765/db/userByLevel/3/AAA0000.json");
  EXPECT_TRUE(log.contains("refused"));
  for (const auto& call : http.calls) {
    EXPECT_EQ(call.url.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(call.body.find("s3cr3t"), std::string::npos);
  }
  EXPECT_EQ(db.get(pathOf({"users", "AAA0000"})), std::nullopt);
}

TEST(RestTreeDatabase, FailuresAreLoggedWithoutTheToken) {
  backend_test::RecordingHttpClient http;
  LogLines log;
  platform::RestTreeDatabase db(http, "http://127.0.0.1:8765", "s3cr3t-token", log.fn());
  db.set(pathOf({"users", "AAA0000"}), "1");
  db.remove(pathOf({"users", "BBB1111"}));
  http.finishAll(false, 401, "connection error: 401 for Bearer s3cr3t-token");
  db.poll();
  EXPECT_TRUE(log.contains("PUT /users/AAA0000 failed")) << log.all();
  EXPECT_TRUE(log.contains("DELETE /users/BBB1111 failed")) << log.all();
  EXPECT_EQ(log.all().find("s3cr3t"), std::string::npos) << log.all();
  log.lines.clear();
  db.poll();
  EXPECT_TRUE(log.lines.empty());
}

TEST(RestTreeDatabase, WithoutATokenNoAuthorizationIsSent) {
  backend_test::RecordingHttpClient http;
  platform::RestTreeDatabase db(http, "http://127.0.0.1:8765", "", {});
  db.set(pathOf({"a"}), "1");
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].headers.count("Authorization"), 0u);
  EXPECT_EQ(http.calls[0].url, "http://127.0.0.1:8765/a.json");
}
