#pragma once
// The services a world reaches. Owned by the program (or test) that builds the world.
#include "platform/services/Ads.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/services/Http.h"
#include "platform/services/Preferences.h"
#include "platform/services/TreeDatabase.h"

namespace platform {

struct Services {
  Preferences* prefs = nullptr;
  Device* device = nullptr;
  HttpClient* http = nullptr;
  AdsNetwork* ads = nullptr;
  TreeDatabase* tree = nullptr;
  Analytics* analytics = nullptr;
  std::string dataDir;
  bool offline = false;
};

}  // namespace platform
