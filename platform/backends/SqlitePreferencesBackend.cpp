#include "platform/backends/SqlitePreferencesBackend.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

namespace platform {

namespace {

// These words are stored in the file, and both the CHECK constraint in prefsSchema() and
// decodeRow() expect them; changing one makes existing rows unreadable.
const char* kindName(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return "int";
    case PrefKind::Float:
      return "float";
    case PrefKind::String:
      return "string";
  }
  return "string";
}

bool hasTable(SqliteConnection& db, const char* name) {
  SqliteStatement q(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  q.bind(1, std::string(name));
  return q.step();
}

// The kind check written with OR: SQLite answers `IN (list)` in a CHECK with an ephemeral table
// built for every row written, which cost half of each commit.
const char* const kCreatePrefs =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind = 'int' OR kind = 'float' OR kind = 'string'), value) WITHOUT ROWID";

// Stores made before that get the table rebuilt once, in one transaction, their rows as they were.
void cheapenKindCheck(SqliteConnection& db) {
  SqliteStatement sql(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
  if (!sql.step() || sql.columnText(0).find("kind IN (") == std::string::npos) return;
  sql = SqliteStatement();
  try {
    SqliteTransaction tx(db);
    db.exec(std::string(kCreatePrefs).replace(13, 5, "prefs_rebuilt").c_str());
    db.exec("INSERT INTO prefs_rebuilt SELECT key, kind, value FROM prefs");
    db.exec("DROP TABLE prefs");
    db.exec("ALTER TABLE prefs_rebuilt RENAME TO prefs");
    tx.commit();
  } catch (const SqliteError&) {
    // Busy or full: the old check still holds every row to its kind; the next open tries again.
  }
}

SqliteConnection::Schema prefsSchema(SqliteConnection& db, bool writable) {
  SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  bool any = false, ours = false;
  while (tables.step()) {
    any = true;
    if (tables.columnText(0) == "prefs") ours = true;
  }
  tables = SqliteStatement();
  if (!any) {
    // An empty file that cannot be written stays empty: a store without values.
    if (!writable) return SqliteConnection::Schema::Ours;
    db.exec(kCreatePrefs);
    ours = true;
  }
  if (!ours) return SqliteConnection::Schema::Foreign;
  SqliteStatement columns(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
  std::string names;
  while (columns.step()) names += columns.columnText(0) + ",";
  if (names != "key,kind,value,") return SqliteConnection::Schema::Foreign;
  // Stores from before the commit counter get it on their first open.
  if (writable && !hasTable(db, "store_state"))
    db.exec("CREATE TABLE store_state (id INTEGER NOT NULL, commits INTEGER NOT NULL)");
  if (writable) cheapenKindCheck(db);
  return SqliteConnection::Schema::Ours;
}

// One row as load() reads it: false for a value that is not of the row's kind.
bool decodeRow(const SqliteStatement& rows, PrefValue& v) {
  std::string kind = rows.columnText(1);
  int type = rows.columnType(2);
  // SQLite integers have 64 bits, so the range is checked before narrowing: 3000000000 is rejected
  // here rather than turned into a different int.
  if (kind == "int" && type == SQLITE_INTEGER && rows.columnInt(2) >= std::numeric_limits<int>::min() &&
      rows.columnInt(2) <= std::numeric_limits<int>::max()) {
    v.kind = PrefKind::Int;
    v.i = static_cast<int>(rows.columnInt(2));
  } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
    v.kind = PrefKind::Float;
    // SQLite keeps a NaN as NULL.
    v.f = type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(rows.columnDouble(2));
  } else if (kind == "string" && type == SQLITE_TEXT) {
    v.kind = PrefKind::String;
    v.s = rows.columnText(2);
  } else {
    return false;
  }
  return true;
}

const char* const kUpsert =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

SqliteStatement& bindRow(SqliteStatement& upsert, const std::string& key, const PrefValue& v) {
  upsert.bind(1, key).bind(2, std::string(kindName(v.kind)));
  switch (v.kind) {
    case PrefKind::Int:
      upsert.bind(3, static_cast<std::int64_t>(v.i));
      break;
    case PrefKind::Float:
      upsert.bind(3, static_cast<double>(v.f));
      break;
    case PrefKind::String:
      upsert.bind(3, v.s);
      break;
  }
  return upsert;
}

std::int64_t newStoreId() {
  std::uint64_t bits = 0;
  if (getentropy(&bits, sizeof bits) != 0) bits = std::random_device{}();
  return static_cast<std::int64_t>(bits >> 1) | 1;
}

}  // namespace

// Statements are prepared only for a writable store. However opening fails, refusal_ ends up with
// a text, because commit() throws it; a more precise one set by open() is kept.
SqlitePreferencesBackend::SqlitePreferencesBackend(std::string path, LogFunction log)
    : path_(std::move(path)), log_(std::move(log)) {
  open();
  if (db_.isOpen() && !readOnly_) {
    try {
      prepare();
    } catch (const SqliteError& e) {
      say("Preferences store " + path_ + " unusable: " + e.what());
      db_.close();
    }
  }
  if (!db_.isOpen() && refusal_.empty()) refusal_ = "preferences store " + path_ + " is not open";
}

void SqlitePreferencesBackend::say(const std::string& line) const {
  if (log_) log_(line);
}

void SqlitePreferencesBackend::open() {
  finishRebuild(true);
  if (SqliteConnection::exists(path_) && SqliteConnection::writeRefusal(path_).empty() &&
      !setAsideStrayJournal()) {
    // A journal that is not the store's own and would not move: the file alone, changing nothing.
    readOnly_ = true;
    refusal_ = "preferences store " + path_ + ": its stray journal could not be set aside";
    try {
      db_ = SqliteConnection::openMainFileAlone(path_);
    } catch (const SqliteError& e) {
      say("Preferences store " + path_ + " cannot be read (" + e.what() + "); progress is kept in memory");
    }
    return;
  }
  Rescue rescued;
  OpenedStore store = SqliteConnection::openStore(
      path_, prefsSchema, log_, [&](SqliteConnection& damaged) { rescue(damaged, rescued); }, false);
  if (store.readOnly) {
    readOnly_ = true;
    refusal_ = "preferences store " + path_ +
               (store.db.isOpen() || store.damaged ? " cannot be written (" : " cannot be read (") +
               store.problem + ")";
    if (store.damaged) {
      sayRescue(rescued);
      held_ = rescued.rows;
    }
    db_ = std::move(store.db);
    return;
  }
  if (store.busy) {
    readOnly_ = true;
    refusal_ = "preferences store " + path_ + " is held by another program (" + store.problem + ")";
    return;
  }
  if (store.damaged) {
    rebuild(rescued, store.problem);
    if (readOnly_) return;
    store = SqliteConnection::openStore(path_, prefsSchema, log_);
    if (!store.db.isOpen()) return;
  }
  if (!store.db.isOpen()) return;
  db_ = std::move(store.db);
  // A store copied in from another install keeps its id: it is the player's progress all the same.
  if (!identityOf(db_).known) {
    try {
      writeRows(db_, {}, Identity{true, newStoreId(), 0});
    } catch (const SqliteError&) {
      // Counted from the next open that can write; commits do not need it.
    }
  }
  db_.checkpointOnClose(true);
}

bool SqlitePreferencesBackend::setAsideStrayJournal() {
  // A store kept in WAL mode never leaves a rollback journal of its own, and SQLite would play
  // one back into the file before reading a page of it.
  const std::string rollback = path_ + "-journal";
  if (SqliteConnection::fileSize(rollback) > 0 && SqliteConnection::isWalFile(path_) &&
      !setAside(rollback, nullptr, "is a rollback journal, which a store kept in WAL mode never leaves",
                "(in WAL mode)"))
    return false;
  const std::string wal = path_ + "-wal";
  if (SqliteConnection::fileSize(wal) <= 0) return true;
  // First the file alone, as the last checkpoint left it: it only ever grows newer, so what the
  // journal is then compared with can only be older than what it meets.
  Identity alone;
  try {
    SqliteConnection main = SqliteConnection::openMainFileAlone(path_);
    main.checkIntegrity();
    // Nothing of ours in the file alone (a new store, a checkpoint cut short): the journal is
    // what makes it whole.
    if (!hasTable(main, "prefs")) return true;
    alone = identityOf(main);
  } catch (const SqliteError&) {
    return true;
  }
  Identity after;
  std::string damage;
  for (bool full = false;;) {
    try {
      SqliteConnection both = SqliteConnection::openFile(path_, full);
      both.checkpointOnClose(false);
      try {
        both.checkIntegrity();
        if (prefsSchema(both, false) == SqliteConnection::Schema::Foreign)
          damage = "tables of another program";
      } catch (const SqliteError& e) {
        if (!SqliteConnection::isDamage(e.code)) throw;
        damage = e.what();
      }
      try {
        after = identityOf(both);
      } catch (const SqliteError&) {
        after = Identity{};
      }
      break;
    } catch (const SqliteError& e) {
      if (SqliteConnection::isNoSpace(e) && !full) {
        full = true;
        continue;
      }
      // Busy, or unreadable for want of rights: the open that follows deals with it.
      if (!SqliteConnection::isDamage(e.code)) return true;
      damage = e.what();
      break;
    }
  }
  auto state = [](const Identity& i) {
    return i.known ? "commit " + std::to_string(i.commits) + " of store " + std::to_string(i.id)
                   : std::string("no commit counter");
  };
  const bool sameStore = alone.known && after.known && alone.id == after.id;
  std::string why;
  if (!damage.empty()) {
    // Damage that still holds more commits of this store is for the salvage to read.
    if (sameStore && after.commits > alone.commits) return true;
    why = "makes it read as damaged (" + damage + ")";
  } else if (alone.known && !sameStore) {
    why = "belongs to another store (" + state(after) + "; the file alone holds " + state(alone) + ")";
  } else if (sameStore && after.commits < alone.commits) {
    why = "would take it back to commit " + std::to_string(after.commits) + " from commit " +
          std::to_string(alone.commits) + " (an older journal of this store)";
  } else {
    return true;
  }
  return setAside(wal, "-shm", why, "(" + state(alone) + ")");
}

bool SqlitePreferencesBackend::setAside(const std::string& journal, const char* index, const std::string& why,
                                        const std::string& state) {
  std::string target;
  for (int n = 1; n < 100000 && target.empty(); ++n) {
    std::string name = journal + ".set-aside-" + std::to_string(n);
    if (SqliteConnection::exists(name)) continue;
    storeStep("journal-set-aside");
    if (SqliteConnection::renameNoReplace(journal, name)) {
      target = name;
      // The index file only describes that journal; SQLite builds a new one for the next.
      if (index && SqliteConnection::exists(path_ + index))
        SqliteConnection::renameNoReplace(path_ + index, path_ + index + ".set-aside-" + std::to_string(n));
    } else if (errno != EEXIST) {
      say("Preferences store " + path_ + ": the journal beside it " + why +
          ", but it could not be set aside (" + std::strerror(errno) +
          "); the file alone is shown and nothing is saved");
      return false;
    }
  }
  say("Preferences store " + path_ + ": the journal beside it " + why + "; set aside to " + target +
      ", and the file is used as it is " + state);
  return true;
}

void SqlitePreferencesBackend::rebuild(const Rescue& rescued, const std::string& problem) {
  const std::string ready = path_ + ".rebuild", tmp = ready + ".tmp";
  const std::optional<Identity> good = lastGoodCopy();
  const Identity& found = rescued.identity;
  // The copy only ever stands in for what cannot be read, never for more commits of the store.
  const bool fromCopy =
      good && (rescued.rows.empty() ||
               (found.known && good->known && found.id == good->id && good->commits > found.commits));
  try {
    // Whatever is there is a rebuild cut short before it was whole; the damaged file is untouched.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((tmp + suffix).c_str());
    storeStep("rebuild-write");
    {
      SqliteConnection fresh = SqliteConnection::openFile(tmp);
      fresh.exec("PRAGMA synchronous = FULL");
      if (fromCopy) {
        SqliteConnection copy = SqliteConnection::openMainFileAlone(lastGoodCopyPath());
        copy.copyTo(fresh);
      } else {
        prefsSchema(fresh, true);
        writeRows(fresh, rescued.rows, found.known ? found : Identity{true, newStoreId(), 0});
      }
      // One file at rest, whatever the copy's header said.
      fresh.exec("PRAGMA journal_mode = DELETE");
    }
    storeStep("rebuild-written");
    if (::rename(tmp.c_str(), ready.c_str()) != 0)
      throw SqliteError(SQLITE_CANTOPEN, "cannot rename " + tmp + ": " + std::strerror(errno), errno);
  } catch (const SqliteError& e) {
    ::unlink(tmp.c_str());
    say("Preferences store " + path_ + " is damaged (" + problem +
        ") and a new store could not be written (" + e.what() +
        "); it is left as it is and progress is kept in memory");
    readOnly_ = true;
    refusal_ = "preferences store " + path_ + " is damaged (" + problem + ")";
    held_ = rescued.rows;
    return;
  }
  storeStep("rebuild-ready");
  if (fromCopy) {
    say("Preferences store " + path_ + " is damaged (" + problem + "); " +
        (rescued.rows.empty() ? std::string("nothing could be read from it")
                              : "its last good copy holds more commits (" + std::to_string(good->commits) +
                                    " against " + std::to_string(found.commits) + ")") +
        ", so the new store is that copy" +
        (good->known ? " (commit " + std::to_string(good->commits) + ")" : std::string()));
  } else {
    sayRescue(rescued);
  }
  finishRebuild(false);
  if (SqliteConnection::exists(ready)) {
    readOnly_ = true;
    refusal_ = "preferences store " + path_ + " is damaged (" + problem + ")";
    held_ = rescued.rows;
  }
}

void SqlitePreferencesBackend::finishRebuild(bool resumed) {
  const std::string ready = path_ + ".rebuild";
  if (!SqliteConnection::exists(ready)) return;
  // Whatever is still at the store's name is the damaged file the new store was built from.
  std::string moved;
  bool left = SqliteConnection::exists(path_);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    left = left || SqliteConnection::exists(path_ + suffix);
  if (left) {
    moved = SqliteConnection::moveAside(path_);
    if (moved.empty()) {
      say("Preferences store " + path_ + ": the damaged file could not be moved aside (" +
          std::strerror(errno) + "); the new store waits at " + ready);
      return;
    }
  }
  storeStep("rebuild-moved-aside");
  if (!SqliteConnection::renameNoReplace(ready, path_)) {
    say("Preferences store " + path_ + ": the store rebuilt at " + ready + " could not take its place (" +
        std::strerror(errno) + ")");
    return;
  }
  storeStep("rebuild-in-place");
  say("Preferences store " + path_ + (resumed ? ": a recovery cut short is finished; " : ": ") +
      (moved.empty() ? std::string("the damaged file was already moved aside")
                     : "the damaged file was moved aside to " + moved) +
      ", and the new store took its place");
}

void SqlitePreferencesBackend::prepare() {
  upsert_ = SqliteStatement(db_, kUpsert);
  erase_ = SqliteStatement(db_, "DELETE FROM prefs WHERE key = ?1");
  count_ = SqliteStatement(db_, "UPDATE store_state SET commits = commits + 1");
}

void SqlitePreferencesBackend::upsert(const std::string& key, const PrefValue& v) {
  bindRow(upsert_, key, v).run();
}

// Collects rows, a row total and the store's identity in separate steps, each with its own catch,
// so a failure in one does not discard what the others found.
void SqlitePreferencesBackend::rescue(SqliteConnection& damaged, Rescue& out) {
  // A scan stops at the first cell it cannot read; one from each end keeps what lies beyond it.
  for (const char* sql : {"SELECT key, kind, value FROM prefs ORDER BY key",
                          "SELECT key, kind, value FROM prefs ORDER BY key DESC"}) {
    try {
      SqliteStatement rows(damaged, sql);
      while (rows.step()) {
        std::string key = rows.columnText(0);
        PrefValue v;
        if (decodeRow(rows, v))
          out.rows[key] = std::move(v);
        else
          out.unreadable.insert(key);
      }
    } catch (const SqliteError&) {
      out.scanBroken = true;
    }
  }
  // A key found unreadable by one scan may have been read by the other; it then counts as saved,
  // not lost.
  for (const auto& [key, v] : out.rows) out.unreadable.erase(key);
  try {
    // Index b-trees (a table without rowid) keep rows in their inner pages too: every cell is a row.
    SqliteStatement cells(damaged,
                          "SELECT sum(ncell), sum(pagetype = 'corrupted') FROM dbstat WHERE name = 'prefs'");
    // A sum over no pages is NULL, not 0, so the type is checked before the total is believed.
    if (cells.step() && cells.columnType(0) == SQLITE_INTEGER) {
      out.total = cells.columnInt(0);
      // A page that no longer parses counts no cells: the total is then only a floor.
      out.totalIsFloor = cells.columnInt(1) > 0;
    }
  } catch (const SqliteError&) {
    // A negative total tells sayRescue() that the number of rows is unknown, for instance when
    // SQLite was built without dbstat.
    out.total = -1;
  }
  try {
    out.identity = identityOf(damaged);
  } catch (const SqliteError&) {
    out.identity = Identity{};
  }
}

// The identity stays unknown when the table is missing or empty or holds anything but integers;
// open() then does not treat it as a match for the copy.
SqlitePreferencesBackend::Identity SqlitePreferencesBackend::identityOf(SqliteConnection& db) {
  if (!hasTable(db, "store_state")) return {};
  SqliteStatement q(db, "SELECT id, commits FROM store_state LIMIT 1");
  if (!q.step() || q.columnType(0) != SQLITE_INTEGER || q.columnType(1) != SQLITE_INTEGER) return {};
  return Identity{true, q.columnInt(0), q.columnInt(1)};
}

std::optional<SqlitePreferencesBackend::Identity> SqlitePreferencesBackend::lastGoodCopy() {
  const std::string copy = lastGoodCopyPath();
  if (!SqliteConnection::exists(copy)) return std::nullopt;
  try {
    SqliteConnection db = SqliteConnection::openMainFileAlone(copy);
    db.checkIntegrity();
    if (!hasTable(db, "prefs")) throw SqliteError(SQLITE_NOTADB, "no preferences in it");
    return identityOf(db);
  } catch (const SqliteError& e) {
    say("Preferences: the last good copy " + copy + " is unusable too (" + e.what() + "); it is not used");
    return std::nullopt;
  }
}

void SqlitePreferencesBackend::sayRescue(const Rescue& r) const {
  const auto saved = static_cast<std::int64_t>(r.rows.size());
  if (saved == 0 && r.unreadable.empty() && r.total < 0) {
    say("Preferences: nothing could be read from the damaged store " + path_);
    return;
  }
  const auto unreadable = static_cast<std::int64_t>(r.unreadable.size());
  std::string lost;
  // With 10 rows in total, 7 saved and 2 known unreadable, 3 are lost. If the total is only a
  // floor, 5 rows with 5 saved still reports at least 1. With no total, a broken scan and 2
  // unreadable keys report at least 3, the extra one standing for what the scan never reached.
  if (r.total >= 0 && !r.totalIsFloor)
    lost = std::to_string(std::max(r.total - saved, unreadable));
  else if (r.total >= 0)
    lost = "at least " + std::to_string(std::max<std::int64_t>({r.total - saved, unreadable, 1}));
  else
    lost = (r.scanBroken ? "at least " : "") + std::to_string(unreadable + (r.scanBroken ? 1 : 0));
  say("Preferences: " + std::to_string(saved) + " keys saved from the damaged store " + path_ + ", " + lost +
      " lost");
}

void SqlitePreferencesBackend::writeRows(SqliteConnection& db, const PrefMap& rows,
                                         const Identity& identity) {
  SqliteTransaction tx(db);
  SqliteStatement put(db, kUpsert);
  for (const auto& [key, v] : rows) bindRow(put, key, v).run();
  db.exec("DELETE FROM store_state");
  SqliteStatement state(db, "INSERT INTO store_state (id, commits) VALUES (?1, ?2)");
  state.bind(1, identity.known ? identity.id : newStoreId()).bind(2, identity.commits).run();
  tx.commit();
}

void SqlitePreferencesBackend::keepLastGoodCopy() { keepCopy_ = true; }

SqlitePreferencesBackend::~SqlitePreferencesBackend() {
  // Without this a run shorter than the copy's interval leaves only its first commit to fall
  // back on, should the file be damaged before the next start.
  if (!keepCopy_ || !copied_ || commitsSinceCopy_ == 0 || readOnly_ || !db_.isOpen()) return;
  try {
    refreshLastGoodCopy();
  } catch (...) {  // a destructor gives up the copy rather than the process
  }
}

void SqlitePreferencesBackend::refreshLastGoodCopy() {
  const std::string copy = lastGoodCopyPath(), tmp = copy + ".tmp";
  copied_ = true;
  commitsSinceCopy_ = 0;
  copiedAt_ = std::chrono::steady_clock::now();
  try {
    // A file left there is a copy cut short, never renamed into place.
    for (const char* suffix : {"", "-journal"}) ::unlink((tmp + suffix).c_str());
    storeStep("copy-write");
    {
      SqliteConnection target = SqliteConnection::openFile(tmp);
      db_.copyTo(target);
      // The copy is read and replaced whole: a rollback journal keeps it a single file at rest.
      target.exec("PRAGMA journal_mode = DELETE");
    }
    storeStep("copy-written");
    if (::rename(tmp.c_str(), copy.c_str()) != 0)
      throw SqliteError(SQLITE_CANTOPEN, "cannot rename " + tmp + ": " + std::strerror(errno), errno);
    storeStep("copy-in-place");
  } catch (const SqliteError& e) {
    ::unlink(tmp.c_str());
    if (copyFailures_.insert(e.what()).second)
      say("Preferences: the last good copy " + copy + " could not be written: " + e.what());
    return;
  }
  copyFailures_.clear();
}

// A row of the wrong kind is skipped but stays in the file, and a read error returns the rows
// gathered so far.
PrefMap SqlitePreferencesBackend::load() {
  if (!db_.isOpen()) return held_;
  PrefMap values;
  try {
    SqliteStatement rows(db_, "SELECT key, kind, value FROM prefs");
    while (rows.step()) {
      std::string key = rows.columnText(0);
      PrefValue v;
      if (!decodeRow(rows, v)) {
        say("Preferences key " + key + " holds a value that is not its kind " + rows.columnText(1) +
            "; skipped");
        continue;
      }
      values[key] = std::move(v);
    }
  } catch (const SqliteError& e) {
    say(std::string("Preferences store read failed: ") + e.what());
  }
  return values;
}

// Counts every failure but logs each distinct text once, so a full disk does not fill the log
// while commits keep failing.
void SqlitePreferencesBackend::failed(const std::string& what) {
  ++failedCommits_;
  if (failures_.insert(what).second) say("Preferences commit failed, kept in memory: " + what);
}

void SqlitePreferencesBackend::commit(const PrefMap& changes, const std::map<std::string, bool>& removed) {
  if (readOnly_ || !db_.isOpen()) {
    ++failedCommits_;
    throw SqliteError(readOnly_ ? SQLITE_READONLY : SQLITE_CANTOPEN, refusal_);
  }
  try {
    // IMMEDIATE takes the write lock up front, so a busy store fails before anything is written.
    SqliteTransaction tx(db_);
    for (const auto& [key, gone] : removed) {
      if (gone) erase_.bind(1, key).run();
    }
    for (const auto& [key, v] : changes) upsert(key, v);
    count_.run();
    tx.commit();
  } catch (const SqliteError& e) {
    failed(e.what());
    throw;
  }
  if (failedCommits_ > 0) {
    say("Preferences committed again after " + std::to_string(failedCommits_) + " failed commits");
    failedCommits_ = 0;
    failures_.clear();
  }
  if (keepCopy_ && (!copied_ || ++commitsSinceCopy_ >= kCopyEveryCommits ||
                    std::chrono::steady_clock::now() - copiedAt_ >= std::chrono::seconds(kCopyEverySeconds)))
    refreshLastGoodCopy();
}

}  // namespace platform
