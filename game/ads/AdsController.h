#pragma once
// game/ads: rewarded videos: the ad controller, the videos scene and the video buttons.
#include <memory>
#include <string>

#include "platform/engine/World.h"

namespace game {

// Owns the ad network's current rewarded video and forwards its events.
class AdsAdapter {
 public:
  explicit AdsAdapter(engine::World& world) : world_(world) {}
  // Discards the held video, makes a new one for the unit id and starts loading it.
  void LoadRewarded(bool showAfterLoad);
  bool IsLoaded() const;
  void Show();
  bool HasVideo() const { return video_ != nullptr; }
  std::string unitId = "rewarded-local-1";

 private:
  engine::World& world_;
  std::shared_ptr<platform::RewardedVideo> video_;
  std::shared_ptr<platform::RewardedVideo> retired_;
  uint64_t generation_ = 0;
};

// The game's single entry point to rewarded videos.
class AdsController : public engine::Component {
 public:
  static AdsController* instance() { return engine::instanceOf<AdsController>(); }

  void awake() override;
  void describe(engine::Fields& f) override;

  void RequestRewarded();
  bool RewardedIsLoaded() const;
  void ShowRewardedVideo();
  void WinReward();
  bool RewardedVideoFinished() const { return rewardedVideoFinished; }
  void RewardedVideoFinished(bool finish) { rewardedVideoFinished = finish; }

  bool rewardedVideoFinished = false;
  AdsAdapter* adapter() { return adapter_.get(); }

 private:
  engine::Routine ReloadRewarded();
  std::unique_ptr<AdsAdapter> adapter_;
};

}  // namespace game
