#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

// One rewarded video of the ad network. Events arrive on the main thread
// (from AdsNetwork::update or a driver command).
class RewardedVideo {
 public:
  virtual ~RewardedVideo() = default;
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  std::function<void()> onLoaded, onOpening, onRewardEarned, onClosed, onFailedToLoad, onFailedToShow;
};

struct AdsSettings {
  bool manual = false;       // nothing happens until a driver command says so
  double loadDelay = 1.0;    // seconds until a load completes
  double fillRate = 1.0;     // share of loads that succeed, 0..1
  bool failShow = false;     // every show fails
  double videoLength = 5.0;  // seconds a video plays
};

// What the full-screen video view needs to draw.
struct AdsViewState {
  bool showing = false;
  double elapsed = 0.0;
  double length = 0.0;
};

class AdsNetwork {
 public:
  virtual ~AdsNetwork() = default;
  virtual std::shared_ptr<RewardedVideo> createRewarded(const std::string& unitId) = 0;
  // Advances delays and a playing video by the game clock.
  virtual void update(double now) = 0;
  // Driver commands: "loaded", "reward", "closed", "failload", "failshow".
  virtual bool inject(const std::string& event) = 0;
  virtual AdsViewState view() const = 0;
  // The player pressed the video's close button (paid only when watched to the end).
  virtual void closeVideo() = 0;
};

}  // namespace platform
