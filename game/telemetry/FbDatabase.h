#pragma once
// game/telemetry: the cloud tree database, analytics, the player's id and the web lookups.
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "platform/engine/World.h"
#include "platform/services/TreeDatabase.h"

namespace game {

// Client of the cloud tree database: the player's permanent id, the connection, and the save
// chain (server time, location, then the player's records).
class FbDatabase : public engine::Component {
 public:
  // ---- the player's records, each written as one JSON object, members in this order ----

  class TimeGame {
   public:
    explicit TimeGame(const platform::Preferences& prefs);
    nlohmann::ordered_json ToJson() const;
    std::string timeSplash;
    std::string timeGameplay;
    std::string timeTrovary;
    std::string total;
  };

  class Dates {
   public:
    explicit Dates(const platform::Preferences& prefs);
    // Days from date_first to date_last, both counted; 0 when either is not a date.
    int CalcDaysPlaying() const;
    nlohmann::ordered_json ToJson() const;
    std::string date_first;
    std::string date_last;
    int daysPlaying = 0;
    int playedCount = 0;
  };

  class User {
   public:
    // The saver sets daysPlaying and timeGame from the records of the same save.
    User(const platform::Preferences& prefs, std::string appVersion);
    nlohmann::ordered_json ToJson() const;
    int stage = 1;
    int daysPlaying = 0;
    int totalCoins = 0;
    int totalGems = 0;
    std::string timeGame;
    std::string version;
  };

  class Ads {
   public:
    explicit Ads(const platform::Preferences& prefs);
    nlohmann::ordered_json ToJson() const;
    int qtdInterstitialTotal = 0;
    int videosWatchedTotal = 0;
    int videosHammer = 0;
    int videos2x = 0;
    int videosDouble = 0;
  };

  class ClicksLinks {
   public:
    explicit ClicksLinks(const platform::Preferences& prefs);
    nlohmann::ordered_json ToJson() const;
    int clicksVote = 0;
    int privacyPolicy = 0;
    int clicksNewVersion = 0;
    std::string gdpr;
  };

  class Trovary {
   public:
    explicit Trovary(const platform::Preferences& prefs);
    nlohmann::ordered_json ToJson() const;
    int qtdOpenCollection = 0;
    int qtdOpenItemCollection = 0;
  };

  class LocationAux {
   public:
    LocationAux(const std::string& country, const std::string& countryCode, const std::string& city,
                const std::string& regionName, const std::string& region, const std::string& lat,
                const std::string& lon);
    nlohmann::ordered_json ToJson() const;
    std::string country;
    std::string city;
    std::string region;
    std::string lat;
    std::string lon;
  };

  class CountryFirebase {
   public:
    CountryFirebase(const std::string& country, const std::string& countryCode);
    nlohmann::ordered_json ToJson() const;
    std::string country;
  };

  class UsersByLevel {
   public:
    UsersByLevel(const platform::Preferences& prefs, int daysPlaying);
    nlohmann::ordered_json ToJson() const;
    std::string date_last;
    int daysPlaying = 0;
  };

  // Minutes as a play-time text: "00:01:30", "25:00:00".
  static std::string ConvertTime(float minutes);

  // ---- the client ----

  // The root reference, handed over from whatever thread the dependency check completes on.
  // The state is shared with the check's callback, so a late completion never touches a
  // client that is gone.
  class DatabaseRef {
   public:
    platform::TreeDatabase* get() const { return state_->root.load(std::memory_order_acquire); }
    // For the check's callback: publishes the root on success, counts a failure otherwise.
    std::function<void(bool)> publisher(platform::TreeDatabase* tree) const;
    // Failures reported since the last call (read on the main thread, which logs them).
    int takeFailures();

   private:
    struct State {
      std::atomic<platform::TreeDatabase*> root{nullptr};
      std::atomic<int> failures{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    int failuresSeen_ = 0;
  };

  // The build's switches (VANTRY_DB_TESTING / VANTRY_DB_EXECSAVE).
  FbDatabase();
  // Fixed switches, for tests and for programs that choose their own.
  FbDatabase(bool testing, bool execSave);

  static FbDatabase* instance() { return engine::instanceOf<FbDatabase>(); }
  void awake() override;
  void update() override;
  void describe(engine::Fields& f) override;

  // Fixes the player's id and starts the connection routine.
  void StartFirebaseDatabase();
  // Starts the save chain when the analytics controller reports itself connected.
  void Save();

  DatabaseRef mDatabaseRef;
  std::string userId;
  std::string userIdTest = "AAA0000";
  std::mt19937 random;
  std::string nodeUsersName = "users";
  std::string nodeOnlineName = "online";
  std::string nodeCountryName = "countries";
  // Not scene settings: fixed when the client is built.
  const bool testing;
  const bool execSave;
  bool checkNewVersion = true;
  engine::GameObject* smallWindow = nullptr;

 private:
  // Writing also needs the player's consent: records about a player who said no stay at home.
  bool Writing() const;
  engine::Routine Connect();
  engine::Routine GetServerDatetime();
  engine::Routine GetLocation();
  void SaveUserData();
  void SaveUsersByLevel(int daysPlaying);
  void AddCountry();
  void Write(const platform::TreePath& path, const std::string& json);
  void Remove(const platform::TreePath& path);
};

}  // namespace game
