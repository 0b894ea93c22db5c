#include "engine/core/frame_statistics.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace ax {

namespace {

constexpr double kOneFrameMs = 16.7, kTwoFramesMs = 33.0, kThreeFramesMs = 50.0;

// Nearest rank: the value at position ceil(p * n) of the sorted series, counted from 1.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size()) - 1e-9));
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

std::string line(const char* name, const FrameTimeSummary& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "  %-22s %7zu %7.2f %7.2f %7.2f %8.2f %6zu %5zu %5zu\n", name, s.frames, s.p50, s.p95,
                s.p99, s.max, s.over16, s.over33, s.over50);
  return buf;
}

}  // namespace

FrameTimeSummary summarizeFrameTimes(std::vector<double> ms) {
  FrameTimeSummary s;
  s.frames = ms.size();
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.p50 = percentile(ms, 0.50);
  s.p95 = percentile(ms, 0.95);
  s.p99 = percentile(ms, 0.99);
  s.max = ms.back();
  s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  for (double v : ms) {
    s.over16 += v > kOneFrameMs;
    s.over33 += v > kTwoFramesMs;
    s.over50 += v > kThreeFramesMs;
  }
  return s;
}

void FrameStatistics::add(const FrameSample& frame) { samples_.push_back(frame); }

void FrameStatistics::forgetBefore(double start) {
  auto keep =
      std::find_if(samples_.begin(), samples_.end(), [start](const FrameSample& f) { return f.start >= start; });
  samples_.erase(samples_.begin(), keep);
}

FrameReport FrameStatistics::report() const {
  FrameReport r;
  std::vector<double> work, interval, iWork, iInterval;
  work.reserve(samples_.size());
  interval.reserve(samples_.size());
  for (size_t i = 0; i < samples_.size(); ++i) {
    const FrameSample& f = samples_[i];
    double ms = f.work * 1000.0;
    work.push_back(ms);
    r.shaderCompiles += f.shaderCompiles;
    r.uploads += f.uploads;
    r.streamed += f.streamed;
    if (f.interactive) {
      iWork.push_back(ms);
      r.interactiveShaderCompiles += f.shaderCompiles;
      r.interactiveUploads += f.uploads;
      if (r.firstInteractive < 0) r.firstInteractive = f.start + f.work;
    }
    if (i > 0) {
      double gap = (f.start - samples_[i - 1].start) * 1000.0;
      interval.push_back(gap);
      // Only gaps between two interactive frames: the one into the first is the loading's.
      if (f.interactive && samples_[i - 1].interactive) iInterval.push_back(gap);
    }
  }
  r.work = summarizeFrameTimes(std::move(work));
  r.interval = summarizeFrameTimes(std::move(interval));
  r.interactiveWork = summarizeFrameTimes(std::move(iWork));
  r.interactiveInterval = summarizeFrameTimes(std::move(iInterval));
  if (!samples_.empty()) {
    r.firstFrame = samples_.front().start + samples_.front().work;
    r.seconds = samples_.back().start + samples_.back().work - samples_.front().start;
  }
  return r;
}

void FrameStatistics::recent(double seconds, double& fps, double& workMs, double& worstIntervalMs) const {
  fps = workMs = worstIntervalMs = 0;
  if (samples_.empty()) return;
  const double since = samples_.back().start - seconds;
  size_t first = samples_.size() - 1;
  while (first > 0 && samples_[first - 1].start >= since) --first;
  double work = 0;
  for (size_t i = first; i < samples_.size(); ++i) {
    work += samples_[i].work;
    if (i > 0) worstIntervalMs = std::max(worstIntervalMs, (samples_[i].start - samples_[i - 1].start) * 1000.0);
  }
  size_t n = samples_.size() - first;
  workMs = work * 1000.0 / static_cast<double>(n);
  double span = samples_.back().start - samples_[first].start;
  if (n > 1 && span > 0) fps = static_cast<double>(n - 1) / span;
}

std::string formatFrameReport(const FrameReport& r) {
  char buf[256];
  std::string out;
  std::snprintf(buf, sizeof buf, "frame statistics: %zu frames in %.2f s, %zu from the first interactive frame on\n",
                r.work.frames, r.seconds, r.interactiveWork.frames);
  out += buf;
  out += "  milliseconds            frames     p50     p95     p99      max  >16.7   >33   >50\n";
  out += line("work", r.work);
  out += line("interval", r.interval);
  out += line("work, interactive", r.interactiveWork);
  out += line("interval, interactive", r.interactiveInterval);
  auto moment = [](double s) {
    char b[32];
    if (s < 0) return std::string("never");
    std::snprintf(b, sizeof b, "%.3f s", s);
    return std::string(b);
  };
  out += "  first frame presented " + moment(r.firstFrame) + " after start, first interactive frame " +
         moment(r.firstInteractive) + "\n";
  std::snprintf(buf, sizeof buf,
                "  shader compiles %d (%d from the first interactive frame on), uploads %d (%d), streamed meshes %d\n",
                r.shaderCompiles, r.interactiveShaderCompiles, r.uploads, r.interactiveUploads, r.streamed);
  out += buf;
  std::snprintf(buf, sizeof buf, "  peak memory %.1f MB\n", static_cast<double>(r.peakMemoryBytes) / (1024.0 * 1024.0));
  out += buf;
  return out;
}

uint64_t peakMemoryBytes() {
#ifdef __EMSCRIPTEN__
  // The module's memory only ever grows, so its size now is the most it has held.
  return static_cast<uint64_t>(emscripten_get_heap_size());
#else
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<uint64_t>(u.ru_maxrss) * 1024u;  // kilobytes on Linux
#endif
}

}  // namespace ax
