#pragma once
// Figures of a rendered sound that a listener hears as faults: an offset from zero, a start or an
// end away from zero, a peak at full scale, clicks (a jump from one sample to the next that stands
// out of what is around it) and harshness (the share of the energy above 8 kHz); and a distance
// between two sounds' spectrograms, to tell voices apart.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace soundcheck {

struct Figures {
  double offset = 0;  // the largest mean of a channel
  float first = 0, last = 0, peak = 0, maxJump = 0;
  int clicks = 0;
  double highShare = 0;  // share of the energy above 8 kHz, 0..1
};

// A jump counts as a click when it passes this and is this many times any other jump around it.
inline constexpr float kClickJump = 0.05f;
inline constexpr float kClickRatio = 4.0f;

inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

constexpr size_t kFrame = 2048;

// Power spectra of Hann-windowed frames of a mono signal; bin k is k * rate / kFrame Hz.
inline std::vector<std::vector<double>> powerFrames(const std::vector<float>& mono, size_t hop) {
  std::vector<std::vector<double>> out;
  for (size_t at = 0;; at += hop) {
    std::vector<std::complex<double>> buf(kFrame);
    for (size_t i = 0; i < kFrame; ++i) {
      double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(kFrame));
      buf[i] = at + i < mono.size() ? mono[at + i] * w : 0.0;
    }
    fft(buf);
    std::vector<double> p(kFrame / 2);
    for (size_t k = 0; k < p.size(); ++k) p[k] = std::norm(buf[k]);
    out.push_back(std::move(p));
    if (at + kFrame >= mono.size()) break;
  }
  return out;
}

inline std::vector<float> channel(const std::vector<float>& s, int channels, int c) {
  std::vector<float> out;
  out.reserve(s.size() / size_t(channels));
  for (size_t i = size_t(c); i < s.size(); i += size_t(channels)) out.push_back(s[i]);
  return out;
}

inline Figures measure(const std::vector<float>& samples, int channels, int rate) {
  Figures f;
  if (samples.empty() || channels < 1) return f;
  double low = 0, high = 0;
  for (int c = 0; c < channels; ++c) {
    std::vector<float> x = channel(samples, channels, c);
    double sum = 0;
    for (float v : x) sum += v, f.peak = std::max(f.peak, std::fabs(v));
    f.offset = std::max(f.offset, std::fabs(sum / double(x.size())));
    f.first = std::max(f.first, std::fabs(x.front()));
    f.last = std::max(f.last, std::fabs(x.back()));
    // The player starts from silence and falls back to it, so the edges are jumps too.
    std::vector<float> d(x.size() + 1);
    for (size_t i = 0; i <= x.size(); ++i) d[i] = (i < x.size() ? x[i] : 0.0f) - (i > 0 ? x[i - 1] : 0.0f);
    // A click is a jump that nothing within 20 ms comes near, beyond the first millisecond around
    // it (which is the jump itself, rounded off): the edges of a buzz or a square wave come back
    // every period (of a tone at 50 Hz and up) and are not clicks.
    const size_t near = size_t(rate / 1000), far = size_t(rate / 50);
    size_t lastClick = 0;
    bool any = false;
    for (size_t i = 0; i < d.size(); ++i) {
      float jump = std::fabs(d[i]);
      f.maxJump = std::max(f.maxJump, jump);
      if (jump < kClickJump || (any && i - lastClick <= near)) continue;
      bool alone = true;
      size_t a = i > far ? i - far : 0, b = std::min(d.size(), i + far + 1);
      for (size_t j = a; j < b && alone; ++j)
        if ((j + near < i || j > i + near) && std::fabs(d[j]) * kClickRatio >= jump) alone = false;
      if (alone) ++f.clicks, lastClick = i, any = true;
    }
    const size_t split = size_t(8000.0 * kFrame / rate);
    for (const auto& p : powerFrames(x, kFrame / 2))
      for (size_t k = 1; k < p.size(); ++k) (k < split ? low : high) += p[k];
  }
  f.highShare = low + high > 0 ? high / (low + high) : 0;
  return f;
}

// A voice's spectrogram in bands of a quarter octave from 80 Hz to 17 kHz, its length cut into `kSlices`
// equal parts, in dB below its loudest cell (floored at -kFloor): the pitch, the timbre and how
// both move, whatever the loudness and the length.
constexpr int kSlices = 8, kBands = 31;
constexpr double kFloor = 40;
inline std::vector<double> voicePrint(const std::vector<float>& mono, int rate) {
  auto frames = powerFrames(mono, kFrame / 8);
  std::vector<double> cells(size_t(kSlices * kBands), 0.0);
  for (size_t fi = 0; fi < frames.size(); ++fi) {
    size_t slice = fi * kSlices / frames.size();
    for (size_t k = 1; k < frames[fi].size(); ++k) {
      double hz = double(k) * rate / kFrame;
      int band = int(std::floor(4 * std::log2(hz / 80.0)));
      if (band < 0 || band >= kBands) continue;
      cells[slice * kBands + size_t(band)] += frames[fi][k];
    }
  }
  double top = *std::max_element(cells.begin(), cells.end());
  for (double& c : cells)
    c = top > 0 ? std::max(-kFloor, 10 * std::log10(std::max(c, 1e-30) / top)) : -kFloor;
  return cells;
}

// Root mean square difference of two prints in dB, each cell weighted by how loud it is in the
// louder of the two: what is heard, not the chance details of a near-silent cell.
inline double voiceDistance(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0, weights = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double w = (std::max(a[i], b[i]) + kFloor) / kFloor;
    s += w * (a[i] - b[i]) * (a[i] - b[i]);
    weights += w;
  }
  return weights > 0 ? std::sqrt(s / weights) : 0;
}

}  // namespace soundcheck
