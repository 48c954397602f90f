/*
 * Gathers timings for each scene frame by frame and turns them into lines of text, with the
 * readings taken from the system's clocks and /proc. A scene's record begins with its first
 * frame() call, which has to come before showedPictures() can mark it. report() sorts copies, so
 * it leaves the samples as they were. Times are kept in seconds and become milliseconds only when
 * printed.
 */
#include "platform/sdl/FrameStats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <utility>

namespace platform {

void FrameStats::frame(const std::string& scene, double cpuSeconds, double ownSeconds,
                       double processSeconds) {
  ++frames_;
  auto [it, added] = scenes_.try_emplace(scene);
  if (added) {
    // The map sorts scenes by name; this list keeps the order they first appeared in, which the
    // report follows.
    order_.push_back(scene);
    it->second.firstShown = processAgeSeconds();
  }
  it->second.cpu.push_back(cpuSeconds);
  // A negative value means not measured, so own and process may hold fewer samples than cpu.
  if (ownSeconds >= 0) it->second.own.push_back(ownSeconds);
  if (processSeconds >= 0) it->second.process.push_back(processSeconds);
}

void FrameStats::showedPictures(const std::string& scene) {
  auto it = scenes_.find(scene);
  // Only the first marking counts, and a scene with no frame yet is ignored.
  if (it == scenes_.end() || it->second.picturesShown >= 0) return;
  it->second.picturesShown = processAgeSeconds();
  it->second.picturesFrame = frames_;
}

namespace {
// Mean and median, in that order; zeros for none.
std::pair<double, double> meanAndMedian(std::vector<double> v) {
  if (v.empty()) return {0, 0};
  std::sort(v.begin(), v.end());
  // For an even count this takes the upper of the two middle values: of 1, 2, 3, 4, index 4 / 2 =
  // 2 gives 3.
  return {std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()), v[v.size() / 2]};
}
}  // namespace

std::vector<std::string> FrameStats::report() const {
  std::vector<std::string> out;
  char line[512];
  for (const auto& name : order_) {
    const Scene& s = scenes_.at(name);
    std::vector<double> v = s.cpu;
    std::sort(v.begin(), v.end());
    double mean = v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    // With 200 frames the index is 200 * 95 / 100 = 190, the 191st smallest; with 10 it is 9, the
    // largest.
    double p95 = v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
    double mx = v.empty() ? 0 : v.back();
    std::snprintf(line, sizeof line,
                  "Frame stats: %s first drawn %.0f ms after start; %zu frames, CPU per frame mean %.2f ms, "
                  "p95 %.2f ms, max %.2f ms",
                  name.c_str(), s.firstShown * 1000, v.size(), mean * 1000, p95 * 1000, mx * 1000);
    if (s.picturesShown >= 0) {
      // Each addition starts at the terminator and gets only the room left, so a long scene name
      // cuts the line short instead of running past the buffer.
      size_t len = std::strlen(line);
      std::snprintf(line + len, sizeof line - len, "; pictures from frame %zu, %.0f ms after start",
                    s.picturesFrame, s.picturesShown * 1000);
    }
    if (!s.own.empty()) {
      auto [ownMean, ownMedian] = meanAndMedian(s.own);
      size_t len = std::strlen(line);
      std::snprintf(line + len, sizeof line - len, "; before the present mean %.3f ms, median %.3f ms",
                    ownMean * 1000, ownMedian * 1000);
    }
    if (!s.process.empty()) {
      auto [allMean, allMedian] = meanAndMedian(s.process);
      size_t len = std::strlen(line);
      std::snprintf(line + len, sizeof line - len, "; whole process mean %.3f ms, median %.3f ms",
                    allMean * 1000, allMedian * 1000);
    }
    out.push_back(line);
  }
  std::snprintf(line, sizeof line, "Frame stats: peak memory %.1f MiB",
                static_cast<double>(peakMemoryKiB()) / 1024);
  out.push_back(line);
  return out;
}

double processAgeSeconds() {
  // Field 22 of /proc/self/stat is the start time in clock ticks since boot.
  std::ifstream in("/proc/self/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 2 is the program's name in brackets and may itself hold spaces or brackets, so counting
  // starts after the last one. Skipping the bracket and a space leaves field 3 first, hence the
  // loop's start at 3.
  auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long start = 0;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) start = std::stoull(field);
  timespec now{};
  // The boot clock goes on through suspend and shares its origin with the start time. At 100 ticks
  // a second, a start of 50000 is 500 s, so a clock of 512.5 s gives an age of 12.5 s.
  if (start == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
         static_cast<double>(start) / ticks;
}

double threadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long peakMemoryKiB() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  // Linux gives this in KiB already.
  return u.ru_maxrss;
}

}  // namespace platform
