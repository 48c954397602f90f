#pragma once
// One rewarded video of the local ad network. Only the network's current video is live:
// once replaced (or once the network is gone) it is inert and never fires again.
#include <optional>
#include <string>

#include "platform/services/Ads.h"

namespace platform {

class LocalAdNetwork;

class LocalRewardedVideo : public RewardedVideo {
 public:
  enum class Phase { Idle, Loading, Loaded, Showing, Finished };

  LocalRewardedVideo(std::string unitId, LocalAdNetwork* network);

  void load() override;
  bool isLoaded() const override { return phase_ == Phase::Loaded; }
  void show() override;

  const std::string& unitId() const { return unitId_; }
  bool live() const { return network_ != nullptr; }

 private:
  friend class LocalAdNetwork;
  std::string unitId_;
  LocalAdNetwork* network_;
  Phase phase_ = Phase::Idle;
  // Game-clock times; empty until the first update() after the step began.
  std::optional<double> loadStart_, showStart_;
};

}  // namespace platform
