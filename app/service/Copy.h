#pragma once
// `vantry-service copy FROM TO`: everything one database holds into another, empty one, of either
// engine: the tree, the installations' credentials (as stored: hashes), every event with its id and
// received time, the batch ids taken and the rollups (the players by stage counted again in the
// target's own layout).
#include <cstdio>
#include <string>

namespace service {

// Throws DatabaseError (an unreadable source, a target that is not empty). Progress goes to
// `progress`: one line rewritten in place on a terminal, a line a tenth otherwise.
void copyDatabase(const std::string& from, const std::string& to, std::FILE* progress);

}  // namespace service
