#include "platform/backends/LocalAdNetwork.h"

#include <algorithm>

namespace platform {

using Phase = LocalRewardedVideo::Phase;

LocalAdNetwork::LocalAdNetwork(AdsSettings settings, std::uint64_t seed) : settings_(settings), rng_(seed) {}

LocalAdNetwork::~LocalAdNetwork() {
  // The game may hold its video longer than the network lives.
  if (auto video = current_.lock()) video->network_ = nullptr;
}

std::shared_ptr<RewardedVideo> LocalAdNetwork::createRewarded(const std::string& unitId) {
  if (auto old = current_.lock()) old->network_ = nullptr;
  auto video = std::make_shared<LocalRewardedVideo>(unitId, this);
  current_ = video;
  return video;
}

bool LocalAdNetwork::fillDraw() {
  // 53 random bits as a double in [0, 1): the same on every standard library, unlike
  // std::uniform_real_distribution; a fill rate of 1 always fills and 0 never does.
  double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  return u < settings_.fillRate;
}

void LocalAdNetwork::beginLoad(LocalRewardedVideo& video) {
  if (video.phase_ == Phase::Showing) return;
  video.phase_ = Phase::Loading;
  video.loadStart_ = now_;
}

void LocalAdNetwork::beginShow(LocalRewardedVideo& video) {
  auto self = current_.lock();
  if (self.get() != &video) return;
  if (video.phase_ != Phase::Loaded || settings_.failShow) {
    // A video that failed to show is spent, as with a real network.
    if (video.phase_ == Phase::Loaded) video.phase_ = Phase::Idle;
    fire(self, &RewardedVideo::onFailedToShow);
    return;
  }
  video.phase_ = Phase::Showing;
  video.showStart_ = now_;
  fire(self, &RewardedVideo::onOpening);
}

void LocalAdNetwork::fire(const std::shared_ptr<LocalRewardedVideo>& video, Event event) {
  if (!video || current_.lock() != video) return;
  // A copy, because the callback may assign a new handler to this very member; `video`
  // itself keeps the object alive if the callback drops the game's last reference.
  std::function<void()> handler = (*video).*event;
  if (handler) handler();
}

void LocalAdNetwork::update(double now) {
  now_ = now;
  auto video = current_.lock();
  if (!video) return;
  if (video->phase_ == Phase::Loading && !video->loadStart_) video->loadStart_ = now;
  if (video->phase_ == Phase::Showing && !video->showStart_) video->showStart_ = now;
  if (settings_.manual) return;

  if (video->phase_ == Phase::Loading && now - *video->loadStart_ >= settings_.loadDelay) {
    if (fillDraw()) {
      video->phase_ = Phase::Loaded;
      fire(video, &RewardedVideo::onLoaded);
    } else {
      video->phase_ = Phase::Idle;
      fire(video, &RewardedVideo::onFailedToLoad);
    }
  } else if (video->phase_ == Phase::Showing && now - *video->showStart_ >= settings_.videoLength) {
    video->phase_ = Phase::Finished;
    fire(video, &RewardedVideo::onRewardEarned);
    fire(video, &RewardedVideo::onClosed);
  }
}

bool LocalAdNetwork::inject(const std::string& event) {
  auto video = current_.lock();
  if (!video) return false;
  if (event == "loaded") {
    video->phase_ = Phase::Loaded;
    fire(video, &RewardedVideo::onLoaded);
  } else if (event == "reward") {
    fire(video, &RewardedVideo::onRewardEarned);
  } else if (event == "closed") {
    video->phase_ = Phase::Finished;
    fire(video, &RewardedVideo::onClosed);
  } else if (event == "failload") {
    video->phase_ = Phase::Idle;
    fire(video, &RewardedVideo::onFailedToLoad);
  } else if (event == "failshow") {
    video->phase_ = Phase::Idle;
    fire(video, &RewardedVideo::onFailedToShow);
  } else {
    return false;
  }
  return true;
}

AdsViewState LocalAdNetwork::view() const {
  auto video = current_.lock();
  if (!video || video->phase_ != Phase::Showing) return {};
  double elapsed =
      video->showStart_ && now_ ? std::clamp(*now_ - *video->showStart_, 0.0, settings_.videoLength) : 0.0;
  return AdsViewState{true, elapsed, settings_.videoLength};
}

void LocalAdNetwork::closeVideo() {
  auto video = current_.lock();
  if (!video || video->phase_ != Phase::Showing) return;
  video->phase_ = Phase::Finished;
  fire(video, &RewardedVideo::onClosed);
}

}  // namespace platform
