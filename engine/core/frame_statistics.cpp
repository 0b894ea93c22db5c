/*
 * Collects one sample per frame and turns the series into percentiles, long-frame counts and
 * totals. add() appends samples in running order, and forgetBefore(), report() and recent() rely
 * on that order. report() sorts the figures into lists for all frames and for interactive ones,
 * and summarizeFrameTimes() condenses each list. formatFrameReport() only prints what it is given,
 * so the caller has to fill in the memory fields between the two calls. The functions at the end
 * ask the platform for memory and processor figures and give 0 when a reading fails.
 */
#include "engine/core/frame_statistics.h"

#include <unistd.h>

#include <ctime>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <malloc.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace ax {

namespace {

// The first limit sits just above 1000 / 60 = 16.67, so a frame exactly on time at 60 Hz is not
// counted as long.
constexpr double kOneFrameMs = 16.7, kTwoFramesMs = 33.0, kThreeFramesMs = 50.0;

// Nearest rank: the value at position ceil(p * n) of the sorted series, counted from 1.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  // With 20 values p95 is the 19th; with 10 values 9.5 rounds up to the 10th, the maximum. The
  // small subtraction stops a product that rounding left a hair above a whole number from climbing
  // one rank too far, and the clamp lifts rank 0 to 1.
  size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size()) - 1e-9));
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

std::string line(const char* name, const FrameTimeSummary& s) {
  // The field widths match the heading in formatFrameReport(), so change both together. The mean
  // is not printed.
  char buf[160];
  std::snprintf(buf, sizeof buf, "  %-22s %7zu %7.2f %7.2f %7.2f %8.2f %6zu %5zu %5zu\n", name, s.frames, s.p50, s.p95,
                s.p99, s.max, s.over16, s.over33, s.over50);
  return buf;
}

// When the frame reached the screen: its timed swap, or else the end of its work.
double shown(const FrameSample& f) { return f.presented >= 0 ? f.presented : f.start + f.work; }

// The interval between two frames as the player sees it: swap to swap when both swaps were timed,
// start to start otherwise.
double gapMs(const FrameSample& a, const FrameSample& b) {
  // Both swaps must be timed, since a swap set against a start would measure two different
  // moments. Starts at 1.000 and 1.016 with swaps at 1.010 and 1.030 give 20 ms, not 16.
  if (a.presented >= 0 && b.presented >= 0) return (b.presented - a.presented) * 1000.0;
  return (b.start - a.start) * 1000.0;
}

}  // namespace

// Takes its own copy because it sorts in place; a caller that is done with its list can move it
// in.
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
    // The counts are nested: a 40 ms frame adds to over16 and over33 but not to over50.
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
  // When no frame began late enough, keep is the end and the whole series goes. A later report()
  // covers only what is left.
  samples_.erase(samples_.begin(), keep);
}

FrameReport FrameStatistics::report() const {
  FrameReport r;
  std::vector<double> work, interval, iWork, iInterval, opaque;
  double all = 0;
  // One past the last index means no interactive frame was found, which makes the range test near
  // the end of this method fail.
  size_t firstInteractive = samples_.size();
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
      if (f.opaqueOverdraw >= 0) {
        opaque.push_back(f.opaqueOverdraw);
        // Summed only for frames whose opaque figure was counted, so the sum and the list it is
        // divided by cover the same frames. An uncounted total of -1 adds 0.
        all += std::max(f.allOverdraw, 0.0);
      }
      r.interactiveShaderCompiles += f.shaderCompiles;
      r.interactiveUploads += f.uploads;
      if (r.firstInteractive < 0) {
        r.firstInteractive = shown(f);
        firstInteractive = i;
      }
    }
    // The first frame has no predecessor, so n frames give n - 1 intervals.
    if (i > 0) {
      double gap = gapMs(samples_[i - 1], f);
      interval.push_back(gap);
      // Only gaps between two interactive frames: the one into the first is the loading's.
      if (f.interactive && samples_[i - 1].interactive) iInterval.push_back(gap);
    }
  }
  r.work = summarizeFrameTimes(std::move(work));
  r.interval = summarizeFrameTimes(std::move(interval));
  r.interactiveWork = summarizeFrameTimes(std::move(iWork));
  r.interactiveInterval = summarizeFrameTimes(std::move(iInterval));
  if (!opaque.empty()) {
    // Has to come before the next line, which moves the list away and with it the count.
    r.overdraw.allMean = all / static_cast<double>(opaque.size());
    FrameTimeSummary o = summarizeFrameTimes(std::move(opaque));  // the same percentiles, of ratios
    r.overdraw.frames = o.frames;
    r.overdraw.p50 = o.p50;
    r.overdraw.p95 = o.p95;
    r.overdraw.max = o.max;
  }
  if (!samples_.empty()) {
    r.firstFrame = shown(samples_.front());
    r.seconds = std::max(shown(samples_.back()), samples_.back().start + samples_.back().work) - samples_.front().start;
  }
  // Needs at least one frame after the first interactive one, or there is no span to measure. The
  // processor times are running totals, so their difference is the use in between; if either end
  // was not measured, both results stay 0 and formatFrameReport() leaves the line out.
  if (firstInteractive + 1 < samples_.size()) {
    const FrameSample &a = samples_[firstInteractive], &b = samples_.back();
    if (a.processor >= 0 && b.processor >= 0) {
      r.interactiveProcessor = b.processor - a.processor;
      r.interactiveSeconds = shown(b) - shown(a);
    }
  }
  return r;
}

void FrameStatistics::sampleMemory() {
  uint64_t peak = peakMemoryBytes();
  // The peak never falls, so the heap is read only when the peak rises, and again while the stored
  // heap is still 0. The heap value belongs to the moment of this call, so calls spaced far apart
  // blur the match.
  if (peak > peakSeen_ || heapAtPeak_ == 0) {
    peakSeen_ = peak;
    heapAtPeak_ = processMemory().heap;
  }
}

void FrameStatistics::recent(double seconds, double& fps, double& workMs, double& worstIntervalMs) const {
  fps = workMs = worstIntervalMs = 0;
  if (samples_.empty()) return;
  // The window ends at the newest frame's start, not at the present time. Walking back from the
  // end touches only the frames inside it and keeps at least the newest one, so the division by n
  // below is never by zero.
  const double since = samples_.back().start - seconds;
  size_t first = samples_.size() - 1;
  while (first > 0 && samples_[first - 1].start >= since) --first;
  double work = 0;
  for (size_t i = first; i < samples_.size(); ++i) {
    work += samples_[i].work;
    // The gap leading into the window's first frame counts here too, although the frame before it
    // lies outside.
    if (i > 0) worstIntervalMs = std::max(worstIntervalMs, gapMs(samples_[i - 1], samples_[i]));
  }
  size_t n = samples_.size() - first;
  workMs = work * 1000.0 / static_cast<double>(n);
  double span = shown(samples_.back()) - shown(samples_[first]);
  // n frames enclose n - 1 intervals: three frames shown at 1.00, 1.02 and 1.04 give 2 / 0.04 =
  // 50. A single frame leaves fps at 0.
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
  if (r.interactiveSeconds > 0) {
    // Every thread's time counts, so 2 s used over 4 s prints 0.50 and several busy threads can
    // push it above 1.
    std::snprintf(buf, sizeof buf,
                  "  processor %.2f s a second of play from the first interactive frame on (%.2f s over %.2f s)\n",
                  r.interactiveProcessor / r.interactiveSeconds, r.interactiveProcessor, r.interactiveSeconds);
    out += buf;
  }
  if (r.overdraw.frames > 0) {
    std::snprintf(buf, sizeof buf,
                  "overdraw %.2f: the opaque pass shades %.2f samples a pixel of the scene (median; p95 %.2f, max "
                  "%.2f over %zu frames from the first interactive frame on); every pass, the interface's too, %.2f "
                  "a window pixel\n",
                  r.overdraw.p50, r.overdraw.p50, r.overdraw.p95, r.overdraw.max, r.overdraw.frames,
                  r.overdraw.allMean);
    out += buf;
  }
  auto mb = [](uint64_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); };
  std::snprintf(buf, sizeof buf,
                "  peak memory %.1f MB resident (heap %.1f MB then), at the end %.1f MB resident (heap %.1f MB)\n",
                mb(r.peakMemoryBytes), mb(r.heapAtPeakBytes), mb(r.residentBytes), mb(r.heapBytes));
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
  // Widened before multiplying, so a large peak cannot overflow where long has 32 bits.
  return static_cast<uint64_t>(u.ru_maxrss) * 1024u;  // kilobytes on Linux
#endif
}

ProcessMemory processMemory() {
  ProcessMemory m;
  m.peakResident = peakMemoryBytes();
#ifdef __linux__
  // The second figure of statm is the resident set, in pages.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long size = 0, resident = 0;
    // Unless both figures parse, resident stays 0 for unknown. 2560 pages of 4096 bytes make
    // 10485760 bytes, printed as 10.0 MB.
    if (std::fscanf(f, "%llu %llu", &size, &resident) == 2)
      m.resident = resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    std::fclose(f);
  }
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  // The word struct is required because the function of the same name hides the type. Where this
  // call is not available, heap stays 0.
  struct mallinfo2 mi = mallinfo2();
  m.heap = mi.uordblks + mi.hblkhd;  // handed out from the arenas, and in blocks of their own
#endif
  return m;
}

double processorSeconds() {
  timespec t{};
  // This clock advances with processor use rather than real time, so it is the difference between
  // two readings that tells the cost of a stretch.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace ax
