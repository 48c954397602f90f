/*
 * Connects to the tree database and saves the player's records through a chain of routines.
 * StartFirebaseDatabase settles the id and starts Connect, which calls Save; from there
 * GetServerDatetime, GetLocation and SaveUserData each hand over to the next. The steps share
 * GameManager, which keeps the date and place for later saves, and RestClient's jsonResult, which
 * has to be emptied before the next request. The database root may arrive from another thread at
 * any moment, so the writing code asks for it afresh and does nothing while it is null.
 */
#include "game/telemetry/FbDatabase.h"

#include <algorithm>
#include <exception>

#include "game/core/GameManager.h"
#include "game/menu/GDPR.h"
#include "game/menu/PanelNewVersion.h"
#include "game/telemetry/FirebaseController.h"
#include "game/telemetry/JsonReply.h"
#include "game/telemetry/Location.h"
#include "game/telemetry/PlayerId.h"
#include "game/telemetry/QELData.h"
#include "game/telemetry/RestClient.h"
#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(FbDatabase)

namespace {

constexpr int kServerTimeTries = 60;
constexpr int kLocationTries = 30;
const char* const kNodeUserByLevel = "userByLevel";
// userByLevel entries removed at each end of the gap below the stage.
constexpr long long kUserByLevelEachEnd = 100;

// Bytes that are not valid UTF-8 become the replacement character; with the default handler, dump
// would throw and the record would be lost.
std::string text(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The update page is handed to the desktop later; only web pages qualify.
bool isWebPage(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const size_t rest = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (rest == 0 || url.size() == rest) return false;
  // Spaces and control characters are refused anywhere in the address. The cast keeps bytes from
  // 0x80 up from counting as negative, and so as control characters, where char is signed.
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

}  // namespace

// The callback holds the shared state and not the client. The release store pairs with the acquire
// load in get(), so a thread that sees the root also sees what was done before it was published.
// The tree itself is a raw pointer that nothing here keeps alive.
std::function<void(bool)> FbDatabase::DatabaseRef::publisher(platform::TreeDatabase* tree) const {
  return [state = state_, tree](bool available) {
    if (available)
      state->root.store(tree, std::memory_order_release);
    else
      state->failures.fetch_add(1, std::memory_order_relaxed);
  };
}

// The counter only grows, and the part already reported is subtracted: with 3 counted and 1 seen,
// this returns 2. failuresSeen_ is a plain int, so calls must stay on one thread.
int FbDatabase::DatabaseRef::takeFailures() {
  const int now = state_->failures.load(std::memory_order_relaxed);
  const int fresh = now - failuresSeen_;
  failuresSeen_ = now;
  return fresh;
}

FbDatabase::FbDatabase() : FbDatabase(VANTRY_DB_TESTING_DEFAULT != 0, VANTRY_DB_EXECSAVE_DEFAULT != 0) {}

FbDatabase::FbDatabase(bool testingOn, bool execSaveOn) : testing(testingOn), execSave(execSaveOn) {}

// Consent is read again on each call, so an answer changed in the middle of a save applies from
// the next write on.
bool FbDatabase::Writing() const { return !testing && execSave && GDPR::Agreed(prefs()); }

void FbDatabase::awake() {
  log("Awake FbDatabase -> 1º a Executar!");
  world().keepAcrossScenes(&gameObject());
  if (smallWindow) smallWindow->setActive(false);
}

void FbDatabase::update() {
  // The dependency check may report from another thread; its failures are logged here.
  if (mDatabaseRef.takeFailures() > 0) log("ERRO: banco de dados indisponível (Unavailable)");
}

void FbDatabase::describe(engine::Fields& f) {
  ENGINE_FIELD(f, userId);
  ENGINE_FIELD(f, userIdTest);
  ENGINE_FIELD(f, nodeUsersName);
  ENGINE_FIELD(f, nodeOnlineName);
  ENGINE_FIELD(f, nodeCountryName);
  ENGINE_FIELD(f, smallWindow);
  // These are written out but not read back: the two switches are const, so copies are passed, and
  // a loaded scene can't alter checkNewVersion.
  if (!f.loading()) {
    bool t = testing, e = execSave, connectedToTree = mDatabaseRef.get() != nullptr;
    f.field("testing", t);
    f.field("execSave", e);
    ENGINE_FIELD(f, checkNewVersion);
    f.field("mDatabaseRef", connectedToTree);
  }
}

void FbDatabase::StartFirebaseDatabase() {
  userId = prefs().getString("FIREBASEUSERID");
  if (testing) userId = userIdTest;
  // A new id is made only when none is stored, so a player keeps the same one between runs. It is
  // stored before Connect starts, and therefore survives a run that stays offline.
  if (userId.empty()) {
    random.seed(static_cast<std::mt19937::result_type>(world().random().range(0, 1 << 30)));
    userId = NewPlayerId(random, world().random());
  }
  prefs().setString("FIREBASEUSERID", userId);
  startRoutine(Connect());
}

engine::Routine FbDatabase::Connect() {
  platform::Device* device = world().services().device;
  if (!device || !device->internetReachable()) {
    log("Internet Offline!");
    co_return;
  }
  const FirebaseController* analytics = FirebaseController::instance();
  if (!analytics || !analytics->connected) co_return;
  log("Iniciando o banco de dados...");
  co_await engine::seconds(0.2f);

  // Only a start later in the run finds the root reference already there; a check that
  // completes at once must not make the first start say so.
  const bool startedEarlier = mDatabaseRef.get() != nullptr;

  if (platform::TreeDatabase* tree = world().services().tree) {
    try {
      // The answer may come at once or much later, and nothing waits for it here. A throw is only
      // logged, and the save chain still starts.
      tree->checkDependencies(mDatabaseRef.publisher(tree));
    } catch (const std::exception& e) {
      log(std::string("ERRO: falha ao iniciar o banco de dados: ") + e.what());
    }
  } else {
    log("ERRO: nenhum banco de dados configurado");
  }
  if (startedEarlier && mDatabaseRef.get()) log("BANCO DE DADOS INICIADO!");
  Save();
}

void FbDatabase::Save() {
  const FirebaseController* analytics = FirebaseController::instance();
  if (!analytics || !analytics->connected) return;
  startRoutine(GetServerDatetime());
}

engine::Routine FbDatabase::GetServerDatetime() {
  RestClient* rest = RestClient::instance();
  GameManager* gm = GameManager::instance();
  if (!rest || !gm) {
    log("ERRO INESPERADO: sem RestClient ou GameManager, o save parou");
    co_return;
  }
  // A date already fetched in this run is reused, and the chain goes straight on to the location.
  if (gm->serverDatetime.empty()) {
    // The request runs as its own routine; the loop below looks for its reply in jsonResult about
    // once a second, 60 times at most.
    startRoutine(rest->Get(gm->datetimeUrl));
    bool found = false;
    for (int attempt = 0; attempt < kServerTimeTries; ++attempt) {
      if (!rest->jsonResult.empty()) {
        std::optional<QELData> data;
        try {
          data = QELData::Read(rest->jsonResult);
        } catch (const ReplyNotJson&) {
          // Read and refused: left in place, the next save would take it for its own reply.
          rest->jsonResult.clear();
          log("ERRO: a resposta do datetimeServer não é JSON; o save parou aqui");
          co_return;
        }
        if (!data || data->qel_serverDatetime.empty()) {
          log("ERRO INESPERADO: Não achou a data no datetimeServer!");
          // Valid JSON without a date only ends the wait: the chain continues with no date. A
          // reply that is not JSON, or a date that can't be parsed, stops the whole save instead.
          break;
        }
        try {
          // Done before anything is copied, so a bad date leaves GameManager as it was.
          data->UpdateValues();
        } catch (const std::invalid_argument& e) {
          rest->jsonResult.clear();
          log(std::string("ERRO: data do datetimeServer inválida (") + e.what() + "); o save parou aqui");
          co_return;
        }
        gm->serverDatetime = data->serverDatetime;
        gm->date = data->date;
        gm->hour = data->hour;
        gm->dateFormatted = data->dateFormatted;
        gm->dateTimeRealFormatted = data->dateTimeRealFormatted;
        // A value of 0 or 1 keeps the minimum version already held.
        if (data->vantry_bundleVersion > 1) gm->minVersion = data->vantry_bundleVersion;
        log("GameManager.instance.MinVersion=" + std::to_string(gm->minVersion));
        if (!data->gameLink.empty()) {
          if (isWebPage(data->gameLink))
            gm->gameLink = data->gameLink;
          else
            log("gameLink ignorado: não é um endereço http ou https");
        }
        prefs().setString("DATE_LAST", gm->dateTimeRealFormatted);
        found = true;
        break;
      }
      co_await engine::seconds(1.0f);
      // Both live for the whole run, but a world being torn down may have let them go.
      rest = RestClient::instance();
      gm = GameManager::instance();
      if (!rest || !gm) co_return;
    }
    if (!found) log("Não conseguiu retornar a data!");
  }
  // Emptied before GetLocation starts, or its loop would take the date reply for a location.
  rest->jsonResult.clear();
  startRoutine(GetLocation());
}

engine::Routine FbDatabase::GetLocation() {
  RestClient* rest = RestClient::instance();
  GameManager* gm = GameManager::instance();
  if (!rest || !gm) co_return;
  // Where a player is, looked up from their address, is collected data: only with a yes.
  const bool agreed = GDPR::Agreed(prefs());
  // No lookup when the country is known, when there is no date to file the visit under, or without
  // consent. The player's records are still saved in these cases.
  if (!gm->country.empty() || gm->date.empty() || !agreed) {
    if (!agreed && gm->country.empty() && !gm->date.empty())
      log("Location not looked up: the player has not agreed to data collection");
    rest->jsonResult.clear();
    SaveUserData();
    co_return;
  }
  startRoutine(rest->Get(gm->locationUrl));
  bool found = false;
  for (int attempt = 0; attempt < kLocationTries; ++attempt) {
    if (!rest->jsonResult.empty()) {
      std::optional<Location> location;
      try {
        location = Location::Read(rest->jsonResult);
      } catch (const ReplyNotJson&) {
        // Text that is not JSON is treated like JSON that is not a record: both stop the chain
        // below, before SaveUserData.
        location.reset();
      }
      if (!location) {
        rest->jsonResult.clear();
        log("ERRO: a resposta da localidade não é um registro JSON; o save parou aqui");
        co_return;
      }
      location->Trim();
      const LocationAux aux(location->country, location->countryCode, location->city, location->regionName,
                            location->region, location->lat, location->lon);
      if (Writing()) {
        // Filed by server date, then hour, then player, so a second write by the same player
        // within the hour lands on the same entry.
        Write(platform::TreePath().child(nodeOnlineName).child(gm->date).child(gm->hour).child(userId),
              text(aux.ToJson()));
      }
      gm->country = location->country;
      gm->countryCode = location->countryCode;
      gm->region = location->region;
      gm->regionName = location->regionName;
      gm->city = location->city;
      gm->lat = location->lat;
      gm->lon = location->lon;
      gm->countryFormatted = aux.country;
      found = true;
      // A testing run skips the country entry. SaveUserData still builds the records and shows the
      // window, but Writing() is false, so nothing is sent.
      if (testing) {
        rest->jsonResult.clear();
        SaveUserData();
        co_return;
      }
      if (execSave) AddCountry();
      break;
    }
    co_await engine::seconds(1.0f);
    rest = RestClient::instance();
    gm = GameManager::instance();
    if (!rest || !gm) co_return;
  }
  // Running out of tries does not stop the save; the player's node is then written without a
  // Location.
  if (!found) log("Não conseguiu encontrar a localidade!");
  rest->jsonResult.clear();
  SaveUserData();
}

void FbDatabase::AddCountry() {
  try {
    const GameManager* gm = GameManager::instance();
    if (!gm || gm->country.empty()) {
      log("ERRO INESPERADO: Não encontrou país pra adicionar!");
      return;
    }
    const CountryFirebase entry(gm->country, gm->countryCode);
    if (entry.country.empty()) {
      log("ERRO INESPERADO: Não encontrou país aqui pra adicionar!");
      return;
    }
    // The country is the key, so players from the same country share one entry instead of adding
    // more.
    Write(platform::TreePath().child(nodeCountryName).child(entry.country), text(entry.ToJson()));
  } catch (const std::exception& e) {
    log(std::string("ERRO ao adicionar o país: ") + e.what());
  }
}

void FbDatabase::SaveUserData() {
  // The root may still be missing here, as Connect does not wait for it. This save is then
  // dropped, and the version check is used up with it.
  if (!mDatabaseRef.get()) {
    checkNewVersion = false;
    return;
  }
  try {
    GameManager* gm = GameManager::instance();
    // Caught at the end of this method, so it is logged like other failures and clears
    // checkNewVersion too.
    if (!gm) throw std::runtime_error("no game manager");
    platform::Device* device = world().services().device;
    const platform::Preferences& p = prefs();

    const TimeGame timeGame(p);
    const Dates dates(p);
    User user(p, device ? device->appVersion() : std::string());
    user.timeGame = timeGame.total;
    user.daysPlaying = dates.daysPlaying;

    // One write for the node and its children: writes may travel in parallel, and a later
    // replace of the node would wipe children written before it.
    nlohmann::ordered_json node = user.ToJson();
    node["TimeGame"] = timeGame.ToJson();
    node["Dates"] = dates.ToJson();
    node["Ads"] = Ads(p).ToJson();
    node["ClicksLinks"] = ClicksLinks(p).ToJson();
    node["Trovary"] = Trovary(p).ToJson();
    if (!gm->country.empty()) {
      const LocationAux location(gm->country, gm->countryCode, gm->city, gm->regionName, gm->region, gm->lat,
                                 gm->lon);
      if (!location.country.empty()) node["Location"] = location.ToJson();
    }
    if (Writing()) Write(platform::TreePath().child(nodeUsersName).child(userId), text(node));

    // Needs a server date as well, so the per-stage entry is left out when the date lookup gave
    // none.
    if (Writing() && !gm->serverDatetime.empty()) SaveUsersByLevel(dates.daysPlaying);

    log("Saving Complete!");
    if (smallWindow) smallWindow->setActive(true);

    // The panel itself decides: on the menu, with the internet reachable, for an older version.
    if (checkNewVersion) PanelNewVersion::ShowIfOutdated(world());
    // Cleared on every way out of this method and not set again here, so later saves don't bring
    // the panel back.
    checkNewVersion = false;

    if (gm->isFirstAccess) {
      // Written only when the server gave a date, so an empty text is never stored as the first
      // day.
      if (!gm->dateTimeRealFormatted.empty()) prefs().setString("DATE_FIRST", gm->dateTimeRealFormatted);
      gm->isFirstAccess = false;
    }
  } catch (const std::exception& e) {
    log(std::string("ERRO ao salvar os dados do jogador: ") + e.what());
    checkNewVersion = false;
  }
}

// Keeps one entry per player, under the current stage, by removing those of earlier stages first.
// With stage 7 and LASTSTAGEDELETED 4 it removes 5 and 6, records 6 and writes the entry under 7.
void FbDatabase::SaveUsersByLevel(int daysPlaying) {
  try {
    const UsersByLevel entry(prefs(), daysPlaying);
    const int stage = prefs().getInt("STAGE", 1);
    if (stage > 1) {
      // Stage numbers start at 1; a damaged record must not turn into millions of removals.
      const long long first = static_cast<long long>(std::max(0, prefs().getInt("LASTSTAGEDELETED", 0))) + 1;
      const long long end = stage;  // removes [first, end)
      bool removed = false;
      auto removeStages = [&](long long from, long long to) {
        for (long long n = from; n < to; ++n) {
          log("Deletando Log da userByLevel " + std::to_string(n));
          Remove(platform::TreePath().child(kNodeUserByLevel).child(std::to_string(n)).child(userId));
          removed = true;
        }
      };
      // Every save removes what the saves before it left, so a player's own entry lies just above
      // the last removal, or just below the stage when that record was lost. A longer gap comes
      // from a damaged store: its middle is skipped as if it had been removed.
      if (end - first <= 2 * kUserByLevelEachEnd) {
        removeStages(first, end);
      } else {
        removeStages(first, first + kUserByLevelEachEnd);
        log("userByLevel: lacuna cortada, " + std::to_string(first + kUserByLevelEachEnd) + " a " +
            std::to_string(end - kUserByLevelEachEnd - 1) + " não removidos");
        removeStages(end - kUserByLevelEachEnd, end);
      }
      // Left alone when nothing was removed, so saving again at the same stage doesn't rewrite the
      // preference.
      if (removed) prefs().setInt("LASTSTAGEDELETED", stage - 1);
    }
    Write(platform::TreePath().child(kNodeUserByLevel).child(std::to_string(stage)).child(userId),
          text(entry.ToJson()));
  } catch (const std::exception& e) {
    log(std::string("ERRO ao salvar userByLevel: ") + e.what());
  }
}

// The last gate before the database: the root and the consent are checked here even where the
// caller has done so. Exceptions end in the log, so one failed write does not stop the rest of the
// save.
void FbDatabase::Write(const platform::TreePath& path, const std::string& json) {
  platform::TreeDatabase* root = mDatabaseRef.get();
  if (!root || !Writing()) return;
  try {
    root->set(path, json);
  } catch (const std::exception& e) {
    log(std::string("ERRO ao gravar no banco de dados: ") + e.what());
  }
}

// Follows the same gate as Write, so a player who has not agreed causes no removals either.
void FbDatabase::Remove(const platform::TreePath& path) {
  platform::TreeDatabase* root = mDatabaseRef.get();
  if (!root || !Writing()) return;
  try {
    root->remove(path);
  } catch (const std::exception& e) {
    log(std::string("ERRO ao remover do banco de dados: ") + e.what());
  }
}

}  // namespace game
