#pragma once
// A whole game on a store in a data folder, for the store's recovery tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/TestGame.h"

namespace backend_test {

inline app::AppOptions onDisk(const std::string& dir) {
  app::AppOptions o = testing_support::testOptions();
  o.memoryStore = false;
  o.dataDir = dir;
  return o;
}

inline void setInt(testing_support::TestGame& g, const std::string& key, int value) {
  nlohmann::json r = g.cmd({{"cmd", "setpref"}, {"key", key}, {"int", value}});
  ASSERT_TRUE(r.value("ok", false)) << r.dump();
}

}  // namespace backend_test
