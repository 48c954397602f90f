#pragma once
// The two storage engines and the schema they share; used by openStorage().
#include <memory>
#include <string>

#include "Storage.h"

namespace service {

std::unique_ptr<Storage> openSqlite(const std::string& path);
std::unique_ptr<Storage> openPostgres(const std::string& url, const StorageSettings& settings,
                                      bool readOnly = false);

// Creates the tables or brings an older schema up to date, one step a
// transaction. The caller keeps other processes out meanwhile. Throws
// DatabaseError for a schema newer than this service knows.
void migrateSchema(Storage& storage, bool postgres);

}  // namespace service
