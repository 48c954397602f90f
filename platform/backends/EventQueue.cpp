/*
 * Keeps analytics lines in a SQLite store with two tables, one for the lines in order and one for
 * the drop count and the batch being sent. Lines wait in unsaved_, reach the database in save(),
 * and leave through current(), whose batch is closed by delivered(), discard() or forget(). Until
 * then current() keeps the batch's id as long as some of its lines remain. saved_ mirrors the
 * number of stored rows, so size() needs no query. If even the memory database fails, db_ stays
 * closed and the public methods that use the store return at once.
 */
#include "platform/backends/EventQueue.h"

#include <sys/random.h>
#include <unistd.h>

#include <random>

#include "platform/backends/SqliteStatement.h"

namespace platform {

namespace {

SqliteConnection::Schema queueSchema(SqliteConnection& db, bool writable) {
  SqliteStatement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  std::string names;
  while (tables.step()) names += tables.columnText(0) + ",";
  if (names.empty()) {
    if (writable) {
      db.exec("CREATE TABLE queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, line TEXT NOT NULL)");
      db.exec("CREATE TABLE state (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
    }
    return SqliteConnection::Schema::Ours;
  }
  // SQLite adds sqlite_sequence by itself for AUTOINCREMENT, so it belongs in the expected list.
  // Without that keyword in the CREATE above, a store made here would count as foreign at its next
  // opening.
  return names == "queue,sqlite_sequence,state," ? SqliteConnection::Schema::Ours
                                                 : SqliteConnection::Schema::Foreign;
}

// 128 random bits: two installs, or two runs of one, never pick the same id.
std::string newBatchId() {
  unsigned char bytes[16];
  if (getentropy(bytes, sizeof bytes) != 0) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // Two hex digits a byte, high half first, give 32 characters; the byte 0x3f becomes "3f".
    id += kHex[b >> 4];
    id += kHex[b & 0xF];
  }
  return id;
}

}  // namespace

// A capacity of 0 becomes 1, so the newest line can always be held.
EventQueue::EventQueue(const std::string& path, size_t capacity, LogFunction log)
    : capacity_(capacity == 0 ? 1 : capacity), log_(std::move(log)) {
  open(path);
}

void EventQueue::say(const std::string& line) const {
  if (log_) log_(line);
}

void EventQueue::open(const std::string& path) {
  try {
    if (!path.empty()) {
      OpenedStore store = SqliteConnection::openStore(path, queueSchema, log_);
      // A store that opened read-only is passed over as well, because no line could be saved to
      // it; db_ stays closed and the memory database below takes over.
      if (store.db.isOpen() && !store.readOnly) db_ = std::move(store.db);
    }
    if (!db_.isOpen()) {
      if (!path.empty()) say("Analytics queue: " + path + " cannot be written; events wait in memory only");
      db_ = SqliteConnection::openFile(":memory:");
      // A fresh memory database has no tables, so this call creates them; its result carries no
      // news here.
      queueSchema(db_, true);
    }
    // Each save is one commit; a power cut may cost the last one, never the file.
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = NORMAL");
    SqliteStatement count(db_, "SELECT COUNT(*) FROM queue");
    count.step();
    saved_ = static_cast<size_t>(count.columnInt(0));
    const std::string dropped = state("dropped");
    // Both counters start at the stored total, so drops of earlier runs are not logged again. Text
    // that is not a number makes stoll throw, which ends in the catch below with the database
    // closed.
    dropped_ = saidDropped_ = dropped.empty() ? 0 : std::stoll(dropped);
  } catch (const std::exception& e) {
    say(std::string("Analytics queue: cannot be opened (") + e.what() + "); events are not kept");
    db_.close();
  }
}

// Bounds only the unsaved lines; save() applies the capacity to the whole queue, so size() can
// exceed it between the two.
void EventQueue::push(std::string line) {
  unsaved_.push_back(std::move(line));
  if (unsaved_.size() > capacity_) {
    // Nothing has saved them yet: the oldest go, as they would from the file.
    unsaved_.erase(unsaved_.begin());
    ++dropped_;
  }
}

// Logs the first drop, then only when the total enters another thousand: going from 1 to 999 is
// silent, going from 999 to 1003 is logged, since 999 / 1000 is 0 and 1003 / 1000 is 1.
void EventQueue::sayDropped() {
  if (dropped_ == saidDropped_) return;
  if (saidDropped_ == 0 || dropped_ / 1000 != saidDropped_ / 1000)
    say("Analytics queue full (" + std::to_string(capacity_) + " events): " + std::to_string(dropped_) +
        " oldest events dropped in all");
  saidDropped_ = dropped_;
}

void EventQueue::save() {
  if (unsaved_.empty() || !db_.isOpen()) return;
  try {
    SqliteTransaction tx(db_);
    SqliteStatement insert(db_, "INSERT INTO queue (line) VALUES (?1)");
    for (const auto& line : unsaved_) insert.bind(1, line).run();
    size_t total = saved_ + unsaved_.size();
    std::int64_t excess = 0;
    // With a capacity of 10000, 9990 saved and 30 new lines, the total is 10020, so the 20 oldest
    // rows go. They may belong to the batch now being sent.
    if (total > capacity_) {
      excess = static_cast<std::int64_t>(total - capacity_);
      SqliteStatement drop(db_,
                           "DELETE FROM queue WHERE seq IN (SELECT seq FROM queue ORDER BY seq LIMIT ?1)");
      drop.bind(1, excess).run();
      total = capacity_;
    }
    // saidDropped_ also equals the total on disk, so this comparison catches lines that push()
    // dropped as well as the excess found here.
    if (dropped_ + excess != saidDropped_) setState("dropped", std::to_string(dropped_ + excess));
    tx.commit();
    // Members change only after the commit: an exception before it leaves the lines in unsaved_
    // and the counts as they were, and the next save() tries again.
    unsaved_.clear();
    saved_ = total;
    dropped_ += excess;
    sayDropped();
    failing_ = false;
  } catch (const SqliteError& e) {
    if (!failing_)
      say(std::string("Analytics queue: saving failed (") + e.what() + "); events wait in memory");
    failing_ = true;
  }
}

void EventQueue::setState(const char* key, const std::string& value) {
  SqliteStatement put(db_, "INSERT OR REPLACE INTO state (key, value) VALUES (?1, ?2)");
  put.bind(1, std::string(key)).bind(2, value).run();
}

std::string EventQueue::state(const char* key) {
  SqliteStatement get(db_, "SELECT value FROM state WHERE key = ?1");
  get.bind(1, std::string(key));
  return get.step() ? get.columnText(0) : std::string();
}

EventQueue::Batch EventQueue::current(size_t maxLines, size_t maxBytes) {
  Batch batch;
  if (!db_.isOpen() || saved_ == 0) return batch;
  try {
    batch.id = state("batch");
    // A batch that already has an id ignores both limits and goes out again with whatever lines
    // save() has not trimmed. If none are left, a new batch replaces it.
    if (!batch.id.empty()) {
      batch.last = std::stoll(state("batchLast"));
      SqliteStatement lines(db_, "SELECT line FROM queue WHERE seq <= ?1 ORDER BY seq");
      lines.bind(1, batch.last);
      while (lines.step()) batch.lines.push_back(lines.columnText(0));
      if (!batch.lines.empty()) return batch;
    }
    // A new batch: its id and extent are on disk before it is sent.
    batch = Batch{newBatchId(), 0, {}};
    SqliteStatement oldest(db_, "SELECT seq, line FROM queue ORDER BY seq LIMIT ?1");
    oldest.bind(1, static_cast<std::int64_t>(maxLines == 0 ? 1 : maxLines));
    size_t bytes = 0;
    while (oldest.step()) {
      std::string line = oldest.columnText(1);
      // The 1 is the newline added on sending. With maxBytes 100 and lines of 60 and 50 bytes, 61
      // + 51 is 112, so the second waits; a first line is taken whatever its size.
      if (!batch.lines.empty() && bytes + line.size() + 1 > maxBytes) break;
      bytes += line.size() + 1;
      batch.last = oldest.columnInt(0);
      batch.lines.push_back(std::move(line));
    }
    SqliteTransaction tx(db_);
    setState("batch", batch.id);
    setState("batchLast", std::to_string(batch.last));
    tx.commit();
  } catch (const std::exception& e) {
    say(std::string("Analytics queue: cannot read the next batch (") + e.what() + ")");
    return Batch{};
  }
  return batch;
}

// Lets exceptions through to its callers. The lines and the batch's id go in one transaction, so a
// stop halfway cannot leave one without the other. The rows are counted afresh because save() may
// have trimmed part of the batch.
void EventQueue::removeThrough(std::int64_t last) {
  SqliteTransaction tx(db_);
  SqliteStatement drop(db_, "DELETE FROM queue WHERE seq <= ?1");
  drop.bind(1, last).run();
  SqliteStatement clear(db_, "DELETE FROM state WHERE key IN ('batch', 'batchLast')");
  clear.run();
  tx.commit();
  SqliteStatement count(db_, "SELECT COUNT(*) FROM queue");
  count.step();
  saved_ = static_cast<size_t>(count.columnInt(0));
}

void EventQueue::delivered() {
  if (!db_.isOpen()) return;
  try {
    const std::string last = state("batchLast");
    if (!last.empty()) removeThrough(std::stoll(last));
  } catch (const std::exception& e) {
    // Kept with its id: sending it again stores nothing twice.
    say(std::string("Analytics queue: cannot forget a delivered batch (") + e.what() + ")");
  }
}

void EventQueue::discard() {
  if (!db_.isOpen()) return;
  try {
    const std::string last = state("batchLast");
    if (last.empty()) return;
    // Counts only rows really deleted: if save() had already trimmed and counted 20 of a batch of
    // 100, 80 are added here.
    const size_t before = saved_;
    removeThrough(std::stoll(last));
    const auto gone = static_cast<std::int64_t>(before - saved_);
    {
      SqliteTransaction tx(db_);
      setState("dropped", std::to_string(dropped_ + gone));
      tx.commit();
    }
    dropped_ += gone;
    saidDropped_ = dropped_;  // said by the caller, with its reason
  } catch (const std::exception& e) {
    say(std::string("Analytics queue: cannot drop a refused batch (") + e.what() + ")");
  }
}

// The lines stay stored, so the next current() cuts a batch under a fresh id with the limits it is
// given then.
void EventQueue::forget() {
  if (!db_.isOpen()) return;
  try {
    db_.exec("DELETE FROM state WHERE key IN ('batch', 'batchLast')");
  } catch (const SqliteError& e) {
    say(std::string("Analytics queue: ") + e.what());
  }
}

}  // namespace platform
