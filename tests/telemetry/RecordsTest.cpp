// The player's records: play-time texts, days played, and the JSON each record is written as.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "game/telemetry/FbDatabase.h"
#include "platform/services/Preferences.h"

namespace {

using game::FbDatabase;

// The backend lives in memory, so each test starts without a single key and leaves no file behind.
platform::Preferences freshStore() {
  return platform::Preferences(std::make_unique<platform::MemoryPreferencesBackend>());
}

TEST(ConvertTime, WritesHoursMinutesAndSecondsWithDaysFoldedIntoHours) {
  // The input is in minutes: 1.5 is 90 s and gives "00:01:30", and 59.99 is 3599.4 s and gives
  // "00:59:59". Whole days become hours, so 1440.5 is a day and 30 s, "24:00:30".
  struct Case {
    float minutes;
    const char* text;
  } cases[] = {
      {1.5f, "00:01:30"},
      {90, "01:30:00"},
      {1500, "25:00:00"},  // one day and one hour
      {3000, "50:00:00"},  // two days and two hours
      {0, "00:00:00"},
      {0.01f, "00:00:00"},  // 0.6 s: the fraction is dropped
      {59.99f, "00:59:59"},
      {0.7f, "00:00:42"},  // 0.7f is a hair under 42 s; the duration is counted in whole milliseconds
      {1440.5f, "24:00:30"},
      {1440.01f, "24:00:00"},      // days and a fraction: the fraction goes first
      {1440000, "1000.00:00:00"},  // four-digit day counts are left as they are
      {-1.5f, "-00:01:30"},        // 0 or less: the standard form unchanged
      {-0.01f, "-00:00:00.6000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FbDatabase::ConvertTime(c.minutes), c.text) << c.minutes;
}

// Not-a-number counts as no time at all, and the infinities are held to the longest duration of
// their sign.
TEST(ConvertTime, NumbersOutsideAnyDurationGiveATextInsteadOfFailing) {
  EXPECT_EQ(FbDatabase::ConvertTime(std::numeric_limits<float>::quiet_NaN()), "00:00:00");
  // The longest duration there is: 10675199 days, whose eight-digit count the rules cut to itself.
  EXPECT_EQ(FbDatabase::ConvertTime(std::numeric_limits<float>::infinity()), "10675199");
  // With position 0, rfind can match only at the very start, so a result of 0 means that the text
  // begins this way. A negative duration keeps its days and the dot, and the rest of the text is
  // left open.
  EXPECT_EQ(FbDatabase::ConvertTime(-std::numeric_limits<float>::infinity()).rfind("-10675199.", 0), 0u);
}

// The result is the distance in days plus one: 1 to 3 March is 2 + 1 = 3, and 5 back to 3 March is
// -2 + 1 = -1. A date that cannot be read gives 0, while a single day of play gives 1.
TEST(CalcDaysPlaying, CountsBothDaysAndReadsDeviceAndServerForms) {
  struct Case {
    const char* first;
    const char* last;
    int days;
  } cases[] = {
      {"01/03/2025", "03/03/2025 10:15", 3},  // device form, then the server's date and time
      {"01/03/2025", "01/03/2025", 1},
      {"31/12/2024", "01/01/2025", 2},
      {"28/02/2024", "01/03/2024", 3},  // leap year
      {"28/02/2025", "01/03/2025", 2},
      {"05/03/2025", "03/03/2025", -1},  // a last day before the first is not clamped
      {"01/03/2025", "", 0},
      {"", "01/03/2025", 0},
      {"1/3/2025", "03/03/2025", 0},    // too short
      {"31/02/2025", "03/03/2025", 0},  // no such day
      {"01/13/2025", "03/03/2025", 0},  // no such month
      {"01/03/0000", "03/03/2025", 0},  // no year 0
      {"aa/03/2025", "03/03/2025", 0},
      {"01-03-2025", "03-03-2025", 3},  // only the positions matter
  };
  // One store serves all the cases; each round overwrites both dates, so nothing carries over from
  // the one before.
  auto prefs = freshStore();
  for (const auto& c : cases) {
    prefs.setString("DATE_FIRST", c.first);
    prefs.setString("DATE_LAST", c.last);
    // The record reads both keys and works out the count in its constructor, so it has to be made
    // after they are set.
    EXPECT_EQ(FbDatabase::Dates(prefs).daysPlaying, c.days) << c.first << " .. " << c.last;
  }
}

TEST(PlayerRecords, FreshInstallationGivesStageOneZeroCountsAndNoPlayTime) {
  auto prefs = freshStore();
  // Every record here is built from a store without keys, so the texts below are the defaults:
  // stage 1, all other counts 0, and empty dates.
  const FbDatabase::TimeGame time(prefs);
  const FbDatabase::Dates dates(prefs);
  FbDatabase::User user(prefs, "4.0.0");
  // These two values belong to other records and are copied in by the caller; the stage, coins and
  // gems are read from the store by the constructor.
  user.timeGame = time.total;
  user.daysPlaying = dates.daysPlaying;

  // Comparing the dumped text pins the order of the members as well as their values.
  EXPECT_EQ(
      user.ToJson().dump(),
      R"({"stage":1,"daysPlaying":0,"totalCoins":0,"totalGems":0,"timeGame":"00:00:00","version":"4.0.0"})");
  EXPECT_EQ(
      time.ToJson().dump(),
      R"({"timeSplash":"00:00:00","timeGameplay":"00:00:00","timeTrovary":"00:00:00","total":"00:00:00"})");
  EXPECT_EQ(dates.ToJson().dump(), R"({"date_first":"","date_last":"","daysPlaying":0,"playedCount":0})");
  EXPECT_EQ(
      FbDatabase::Ads(prefs).ToJson().dump(),
      R"({"qtdInterstitialTotal":0,"videosWatchedTotal":0,"videosHammer":0,"videos2x":0,"videosDouble":0})");
  EXPECT_EQ(FbDatabase::ClicksLinks(prefs).ToJson().dump(),
            R"({"clicksVote":0,"privacyPolicy":0,"clicksNewVersion":0,"gdpr":""})");
  EXPECT_EQ(FbDatabase::Trovary(prefs).ToJson().dump(),
            R"({"qtdOpenCollection":0,"qtdOpenItemCollection":0})");
  // The day count is passed in and not worked out again from the dates.
  EXPECT_EQ(FbDatabase::UsersByLevel(prefs, 0).ToJson().dump(), R"({"date_last":"","daysPlaying":0})");
}

TEST(PlayerRecords, ValuesComeFromTheirKeys) {
  auto prefs = freshStore();
  prefs.setInt("STAGE", 12);
  prefs.setInt("TOTALCOINS", 340);
  prefs.setInt("TOTALGEMS", 2);
  // Play times are stored in minutes: 1.5 gives "00:01:30" and 90 gives "01:30:00".
  prefs.setFloat("TOTALTIMESPLASH", 1.5f);
  prefs.setFloat("TOTALTIMEGAMEPLAY", 90);
  prefs.setFloat("TOTALTIMEEGGS", 1000);  // nothing writes it; the play scene's minutes are elsewhere
  prefs.setFloat("TOTALTIMETROVARY", 0.5f);
  prefs.setString("DATE_FIRST", "01/03/2025");
  prefs.setString("DATE_LAST", "03/03/2025 10:15");
  prefs.setInt("PLAYEDTIMES", 7);
  // Only two of the five advertisement counters are set, so the expected text also shows that the
  // others stay at 0.
  prefs.setInt("VIDEOSWATCHEDTOTAL", 4);
  prefs.setInt("VIDEOSDOUBLEWATCHED", 3);
  prefs.setInt("QTDVOTE", 1);
  prefs.setInt("PRIVACYPOLICY", 2);
  prefs.setInt("CLICKSNEWVERSION", 5);
  prefs.setInt("QTDOPENCOLLECTION", 8);
  prefs.setInt("QTDOPENITEMCOLLECTION", 9);

  const FbDatabase::TimeGame time(prefs);
  EXPECT_EQ(time.timeSplash, "00:01:30");
  EXPECT_EQ(time.timeGameplay, "01:30:00");
  EXPECT_EQ(time.timeTrovary, "00:00:30");
  // 1.5 + 90 + 0.5 = 92 minutes. The 1000 stored under TOTALTIMEEGGS would show here if it were
  // added.
  EXPECT_EQ(time.total, "01:32:00");

  const FbDatabase::Dates dates(prefs);
  // 1 March to 3 March with both ends counted makes 3; the time after the server's date does not
  // matter.
  EXPECT_EQ(dates.ToJson().dump(),
            R"({"date_first":"01/03/2025","date_last":"03/03/2025 10:15","daysPlaying":3,"playedCount":7})");
  const FbDatabase::User user(prefs, "4.0.0");
  EXPECT_EQ(user.stage, 12);
  EXPECT_EQ(user.totalCoins, 340);
  EXPECT_EQ(user.totalGems, 2);
  EXPECT_EQ(
      FbDatabase::Ads(prefs).ToJson().dump(),
      R"({"qtdInterstitialTotal":0,"videosWatchedTotal":4,"videosHammer":0,"videos2x":0,"videosDouble":3})");
  EXPECT_EQ(FbDatabase::Trovary(prefs).ToJson().dump(),
            R"({"qtdOpenCollection":8,"qtdOpenItemCollection":9})");
  EXPECT_EQ(FbDatabase::UsersByLevel(prefs, dates.daysPlaying).ToJson().dump(),
            R"({"date_last":"03/03/2025 10:15","daysPlaying":3})");

  // Pairs of stored answer and reported word. Only "0" and "1" have a word; another text or an
  // empty one is reported as empty.
  const std::pair<const char*, const char*> answers[] = {{"0", "Yes"}, {"1", "No"}, {"2", ""}, {"", ""}};
  for (const auto& [stored, reported] : answers) {
    prefs.setString("GDPR", stored);
    // The three counts keep the values set above while the answer changes, so only the last member
    // differs between rounds.
    EXPECT_EQ(
        FbDatabase::ClicksLinks(prefs).ToJson().dump(),
        std::string(R"({"clicksVote":1,"privacyPolicy":2,"clicksNewVersion":5,"gdpr":")") + reported + "\"}");
  }
  prefs.setInt("GDPR", 0);  // a key of another kind reads as no answer
  EXPECT_EQ(FbDatabase::ClicksLinks(prefs).gdpr, "");
}

TEST(PlayerRecords, LocationAndCountryJoinWhatIsKnown) {
  struct Case {
    // The first four are the parts handed in, the last two the expected results. The slash appears
    // only when both parts are known, so "BR" alone stays "BR" without a stray separator.
    const char *country, *code, *regionName, *region, *joinedCountry, *joinedRegion;
  } cases[] = {
      {"Brazil", "BR", "Pernambuco", "PE", "Brazil/BR", "Pernambuco/PE"},
      {"Brazil", "", "Pernambuco", "", "Brazil", "Pernambuco"},
      {"", "BR", "", "PE", "BR", "PE"},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // Latitude and longitude are passed as texts and come out unchanged, as the full JSON below
    // shows.
    const FbDatabase::LocationAux aux(c.country, c.code, "Recife", c.regionName, c.region, "-8.05", "-34.9");
    EXPECT_EQ(aux.country, c.joinedCountry);
    EXPECT_EQ(aux.region, c.joinedRegion);
  }
  EXPECT_EQ(
      FbDatabase::LocationAux("Brazil", "BR", "Recife", "Pernambuco", "PE", "-8.05", "-34.9").ToJson().dump(),
      R"({"country":"Brazil/BR","city":"Recife","region":"Pernambuco/PE","lat":"-8.05","lon":"-34.9"})");

  // This record joins with a dash where the location uses a slash. Here too the separator is
  // dropped when the code is missing, and two empty parts give an empty text.
  EXPECT_EQ(FbDatabase::CountryFirebase("Brazil", "BR").ToJson().dump(), R"({"country":"Brazil-BR"})");
  EXPECT_EQ(FbDatabase::CountryFirebase("Brazil", "").country, "Brazil");
  EXPECT_EQ(FbDatabase::CountryFirebase("", "").country, "");
}

}  // namespace
