#pragma once
// The default ad network on a desktop: loads after a delay of the game clock with a set
// fill rate, and plays its own full-screen video that pays only when watched to the end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/backends/LocalRewardedVideo.h"
#include "platform/services/Ads.h"

namespace platform {

class LocalAdNetwork : public AdsNetwork {
 public:
  // `seed` drives the fill draws, so a seeded run sees the same fills.
  LocalAdNetwork(AdsSettings settings, std::uint64_t seed);
  ~LocalAdNetwork() override;
  LocalAdNetwork(const LocalAdNetwork&) = delete;
  LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

  // Discards the current video (it goes inert) and makes the new one current.
  std::shared_ptr<RewardedVideo> createRewarded(const std::string& unitId) override;
  // Auto mode: completes a due load and ends a video that has played its length.
  void update(double now) override;
  // Drives the current video in either mode; false for an unknown event or no live video.
  bool inject(const std::string& event) override;
  AdsViewState view() const override;
  void closeVideo() override;

  const AdsSettings& settings() const { return settings_; }

 private:
  friend class LocalRewardedVideo;
  using Event = std::function<void()> RewardedVideo::*;
  void beginLoad(LocalRewardedVideo& video);
  void beginShow(LocalRewardedVideo& video);
  // Calls one event of `video` if it is still current; callbacks may replace it meanwhile.
  void fire(const std::shared_ptr<LocalRewardedVideo>& video, Event event);
  bool fillDraw();

  AdsSettings settings_;
  std::mt19937_64 rng_;
  std::optional<double> now_;
  std::weak_ptr<LocalRewardedVideo> current_;
};

}  // namespace platform
