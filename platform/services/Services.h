#pragma once
// The services a world reaches. Owned by the program (or test) that builds the world.
#include "platform/services/Ads.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/services/Http.h"
#include "platform/services/Preferences.h"
#include "platform/services/SceneFiles.h"
#include "platform/services/TreeDatabase.h"

namespace platform {

struct Services {
  Preferences* prefs = nullptr;
  Device* device = nullptr;
  HttpClient* http = nullptr;
  AdsNetwork* ads = nullptr;
  TreeDatabase* tree = nullptr;
  Analytics* analytics = nullptr;
  SceneFiles* sceneFiles = nullptr;  // none: every scene loads when asked
  std::string dataDir;
  bool offline = false;
};

}  // namespace platform
