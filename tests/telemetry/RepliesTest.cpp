// Reading the two web replies and deriving the server's date and time texts.
#include <gtest/gtest.h>

#include "game/telemetry/JsonReply.h"
#include "game/telemetry/Location.h"
#include "game/telemetry/QELData.h"
#include "game/telemetry/RestClient.h"

namespace {

using game::Location;
using game::QELData;

// Runs UpdateValues on a record that holds only the raw server text and returns it by value. An
// exception from UpdateValues passes straight through, so this helper suits texts that are
// expected to be readable.
QELData withServerTime(const std::string& s) {
  QELData d;
  d.qel_serverDatetime = s;
  d.UpdateValues();
  return d;
}

TEST(QELDataUpdateValues, DerivesDateHourAndHalfHourMark) {
  const QELData d = withServerTime("20250307 1432");
  EXPECT_EQ(d.serverDatetime, "20250307 1432");
  EXPECT_EQ(d.date, "20250307");
  EXPECT_EQ(d.hour, "14:30");  // 32 minutes are past the half hour
  EXPECT_EQ(d.hourReal, "14:32");
  EXPECT_EQ(d.dateFormatted, "07/03/2025");
  EXPECT_EQ(d.dateTimeFormatted, "07/03/2025 14:30");
  EXPECT_EQ(d.dateTimeRealFormatted, "07/03/2025 14:32");

  // The texts sit on the edges of the half-hour step: minutes 0 to 29 give ":00" and 30 to 59 give
  // ":30". The mark rounds down, so 23:59 stays at 23:30 and does not roll into the next day. The
  // last row has a T where the others have a space, so the separator itself is not checked.
  struct Case {
    const char* s;
    const char* hour;
  } marks[] = {{"20250307 1429", "14:00"},
               {"20250307 1430", "14:30"},
               {"20250307 0000", "00:00"},
               {"20241231 2359", "23:30"},
               {"20241231T235912", "23:30"}};
  for (const auto& c : marks) EXPECT_EQ(withServerTime(c.s).hour, c.hour) << c.s;

  const QELData lastMinute = withServerTime("20241231 2359");
  EXPECT_EQ(lastMinute.dateFormatted, "31/12/2024");
  EXPECT_EQ(lastMinute.dateTimeRealFormatted, "31/12/2024 23:59");
  // The companion service appends seconds; further characters are ignored.
  EXPECT_EQ(withServerTime("20250307 143259").dateTimeRealFormatted, "07/03/2025 14:32");
}

TEST(QELDataUpdateValues, RefusesTextsItCannotRead) {
  // One digit of the minutes missing, no separator, letters, and a space or a sign inside a
  // two-digit field. The last two matter because common number parsers accept " 5" and "-5". In
  // the final text the two-byte letter pushes what follows along, so counted in bytes the hour's
  // place holds "7 ".
  for (const char* bad : {"", "20250307 143", "2025030714", "20250307 14xx", "20250307 14 5", "20250307 1-5",
                          "2025\xC3\xA9"  // NOLINT(bugprone-suspicious-missing-comma): one text, split so the
                                          // \xA9 escape stops before the 0
                          "0307 1432"}) {
    QELData d;
    d.qel_serverDatetime = bad;
    EXPECT_THROW(d.UpdateValues(), std::invalid_argument) << bad;
    // The exception has to come before the raw text is copied to serverDatetime, so a refused text
    // leaves that field at its initial empty value.
    EXPECT_EQ(d.serverDatetime, "") << "nothing is derived from " << bad;
  }
}

TEST(QELDataRead, ReadsMembersByNameAndKeepsInitialValuesOtherwise) {
  auto full = QELData::Read(
      R"({"qel_serverDatetime":"20250307 1432","vantry_bundleVersion":5,"gameLink":"https://x.example/u","extra":[1]})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->qel_serverDatetime, "20250307 1432");
  EXPECT_EQ(full->vantry_bundleVersion, 5);
  EXPECT_EQ(full->gameLink, "https://x.example/u");

  // A member of the wrong type counts as absent and leaves the initial value: 1 for the version,
  // empty for the texts. The number 5.5 is not cut to 5, and 99999999999, too large for an int,
  // does not wrap. A negative version such as -3 is taken as it stands.
  struct Case {
    const char* json;
    int version;
    const char* link;
    const char* datetime;
  } cases[] = {
      {R"({"qel_serverDatetime":"20250307 1432"})", 1, "", "20250307 1432"},
      {R"({})", 1, "", ""},
      {R"({"vantry_bundleVersion":"5","gameLink":7,"qel_serverDatetime":20250307})", 1, "", ""},
      {R"({"vantry_bundleVersion":5.5})", 1, "", ""},
      {R"({"vantry_bundleVersion":99999999999})", 1, "", ""},
      {R"({"vantry_bundleVersion":-3})", -3, "", ""},
      {R"({"gameLink":""})", 1, "", ""},
  };
  for (const auto& c : cases) {
    auto d = QELData::Read(c.json);
    ASSERT_TRUE(d) << c.json;
    EXPECT_EQ(d->vantry_bundleVersion, c.version) << c.json;
    EXPECT_EQ(d->gameLink, c.link) << c.json;
    EXPECT_EQ(d->qel_serverDatetime, c.datetime) << c.json;
  }
}

TEST(RepliesRead, JsonWithoutAnObjectIsNoRecordAndAnythingElseIsNotJson) {
  // Valid JSON that is not an object gives an empty optional, while text that does not parse
  // throws ReplyNotJson. The save chain depends on the difference: it goes on after the first and
  // stops after the second.
  for (const char* none : {"null", "[]", "42", "\"text\""}) {
    EXPECT_FALSE(QELData::Read(none)) << none;
    EXPECT_FALSE(Location::Read(none)) << none;
  }
  for (const char* notJson :
       {"<html><body>500 Internal Server Error</body></html>", "{\"a\":", "hello", " "}) {
    EXPECT_THROW(QELData::Read(notJson), game::ReplyNotJson) << notJson;
    EXPECT_THROW(Location::Read(notJson), game::ReplyNotJson) << notJson;
  }
}

TEST(LocationRead, TakesTextsAndNumericCoordinatesAndTrims) {
  auto l = Location::Read(
      R"({"status":"success","country":" Brazil ","countryCode":"BR","city":"Recife\n","regionName":"Pernambuco",)"
      R"("region":"PE","lat":-8.05,"lon":-34.9,"query":"1.2.3.4"})");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->lat, "-8.05");
  EXPECT_EQ(l->lon, "-34.9");
  // Read keeps the blanks around a text; they go only with the separate call to Trim, which also
  // takes off the line break after "Recife".
  EXPECT_EQ(l->country, " Brazil ");
  l->Trim();
  EXPECT_EQ(l->country, "Brazil");
  EXPECT_EQ(l->city, "Recife");
  EXPECT_EQ(l->countryCode, "BR");
  EXPECT_EQ(l->regionName, "Pernambuco");
  EXPECT_EQ(l->region, "PE");

  // A number for the country and a null longitude both end as empty text, and a city made of
  // blanks trims down to nothing.
  auto sparse = Location::Read(R"({"country":5,"lat":"10","lon":null,"city":"   "})");
  ASSERT_TRUE(sparse);
  sparse->Trim();
  EXPECT_EQ(sparse->country, "");  // only coordinates may be numbers
  EXPECT_EQ(sparse->lat, "10");
  EXPECT_EQ(sparse->lon, "");
  EXPECT_EQ(sparse->city, "");
  EXPECT_EQ(sparse->region, "");
}

TEST(RestClientReply, ErrorPagesAreRepliesAndFailedTransfersAreNot) {
  // A transfer that is not ok still counts as a reply if it has an error status and a body, as
  // with 500 and 404. Status 0, a success status on a failed transfer, or an empty body such as
  // the 503 row makes it a connection error.
  struct Case {
    bool ok;
    long status;
    const char* body;
    bool connectionError;
  } cases[] = {
      {true, 200, "{}", false},
      {false, 500, "<html>oops</html>", false},  // the error page is the reply
      {false, 404, "not found", false},
      {false, 0, "", true},           // refused, timed out, cancelled
      {false, 200, "{\"a\":", true},  // over the size cap: the platform kept only a part
      {false, 200, "", true},         // not UTF-8: the platform dropped the body
      {false, 503, "", true},
  };
  for (const auto& c : cases) {
    platform::HttpResponse r;
    r.ok = c.ok;
    r.status = c.status;
    r.body = c.body;
    EXPECT_EQ(game::RestClient::IsConnectionError(r), c.connectionError) << c.status << " " << c.body;
  }
}

}  // namespace
