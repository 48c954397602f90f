/*
 * Keeps one rewarded video ready and records when its reward is earned. A request starts a routine
 * that waits 0.1 s, then has the adapter create and load a video; showing does nothing until that
 * video is loaded. Closing or failing loads a replacement, while an earned reward comes back
 * through the controller's instance and sets a flag.
 */
#include "game/ads/AdsController.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(AdsController)

void AdsAdapter::LoadRewarded(bool showAfterLoad) {
  platform::AdsNetwork* net = world_.services().ads;
  if (!net) return;
  // The old video may be the one whose callback is running right now: keep it alive
  // until the next load, and let only the newest generation's events through.
  retired_ = std::move(video_);
  // If this load gets 5, the next makes the counter 6, so late events from video 5 fail 5 == 6 and
  // neither reward nor reload.
  uint64_t gen = ++generation_;
  video_ = net->createRewarded(unitId);
  if (!video_) return;
  auto live = [this, gen] { return gen == generation_; };
  video_->onRewardEarned = [live] {
    if (!live()) return;
    if (auto* ads = AdsController::instance()) ads->WinReward();
  };
  auto reload = [this, live] {
    if (live()) LoadRewarded(false);
  };
  video_->onClosed = reload;
  video_->onFailedToLoad = reload;
  video_->onFailedToShow = reload;
  video_->load();
  // A failure reported inside load() would already have replaced video_, so it is tested again.
  if (showAfterLoad && video_ && video_->isLoaded()) video_->show();
}

bool AdsAdapter::IsLoaded() const { return video_ && video_->isLoaded(); }

void AdsAdapter::Show() {
  if (video_) video_->show();
}

void AdsController::awake() {
  // The adapter's video and callbacks outlive a scene change with this object.
  world().keepAcrossScenes(&gameObject());
  adapter_ = std::make_unique<AdsAdapter>(world());
}

void AdsController::describe(engine::Fields& f) { ENGINE_FIELD(f, rewardedVideoFinished); }

void AdsController::RequestRewarded() {
  try {
    startRoutine(ReloadRewarded());
  } catch (const std::exception& e) {
    log(std::string("RequestRewarded failed: ") + e.what());
  }
}

engine::Routine AdsController::ReloadRewarded() {
  co_await engine::seconds(0.1f);
  log("ReloadRewarded!");
  if (adapter_) adapter_->LoadRewarded(false);
}

bool AdsController::RewardedIsLoaded() const { return adapter_ && adapter_->IsLoaded(); }

void AdsController::ShowRewardedVideo() {
  if (!RewardedIsLoaded()) return;
  try {
    adapter_->Show();
  } catch (const std::exception& e) {
    log(std::string("ShowRewardedVideo failed: ") + e.what());
  }
}

void AdsController::WinReward() {
  log("Win Reward!");
  rewardedVideoFinished = true;
}

}  // namespace game
