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
  // before the present (the game and its draw calls, without the rasteriser and the swap), and
  // `processSeconds` of all the process's threads (the rasteriser's and the sound's included).
  void frame(const std::string& scene, double cpuSeconds, double ownSeconds = -1, double processSeconds = -1);
  // The frame just counted showed pictures of its scene (not only a cover or the camera's colour).
  void showedPictures(const std::string& scene);
  std::vector<std::string> report() const;

 private:
  struct Scene {
    double firstShown = -1;  // seconds since the process started
    double picturesShown = -1;
    size_t picturesFrame = 0;  // counted from 1, the first frame of the run
    std::vector<double> cpu;
    std::vector<double> own;
    std::vector<double> process;
  };
  std::vector<std::string> order_;
  size_t frames_ = 0;
  std::map<std::string, Scene> scenes_;
};

// Seconds since this process started (-1 where the system does not say).
double processAgeSeconds();
// CPU seconds the calling thread has used.
double threadCpuSeconds();
// CPU seconds all threads of the process have used.
double processCpuSeconds();
// The most memory the process has held, in KiB.
long peakMemoryKiB();

}  // namespace platform
