/*
 * Hands load and show requests to the ad network, passing the video itself, and does nothing while
 * the network pointer is null.
 */
#include "platform/backends/LocalRewardedVideo.h"

#include "platform/backends/LocalAdNetwork.h"

namespace platform {

LocalRewardedVideo::LocalRewardedVideo(std::string unitId, LocalAdNetwork* network)
    : unitId_(std::move(unitId)), network_(network) {}

void LocalRewardedVideo::load() {
  if (network_) network_->beginLoad(*this);
}

void LocalRewardedVideo::show() {
  if (network_) network_->beginShow(*this);
}

}  // namespace platform
