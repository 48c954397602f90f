#pragma once
// Frame timings for the --frame-stats report: when each scene first showed, counted from the
// start of the process, and the main thread's CPU time per frame in each scene.
#include <map>
#include <string>
#include <vector>

namespace platform {

class FrameStats {
 public:
  // One drawn frame of `scene` that took `cpuSeconds` of the main thread, `ownSeconds` of them
  // before the present (the game and its draw calls, without the rasteriser and the swap).
  void frame(const std::string& scene, double cpuSeconds, double ownSeconds = -1);
  std::vector<std::string> report() const;

 private:
  struct Scene {
    double firstShown = -1;  // seconds since the process started
    std::vector<double> cpu;
    std::vector<double> own;
  };
  std::vector<std::string> order_;
  std::map<std::string, Scene> scenes_;
};

// Seconds since this process started (-1 where the system does not say).
double processAgeSeconds();
// CPU seconds the calling thread has used.
double threadCpuSeconds();
// The most memory the process has held, in KiB.
long peakMemoryKiB();

}  // namespace platform
