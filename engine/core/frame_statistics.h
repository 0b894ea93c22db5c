#pragma once
// How smooth a run was: the work each frame took and the interval between
// frame starts, summarised as percentiles and counts of long frames, with the
// start-up moments and the renderer's shader compiles and uploads. The
// executable prints it for --stats and shows the recent figures on its F3
// overlay; the benchmarks summarise their iterations with the same arithmetic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ax {

/// Percentiles (nearest rank) and long-frame counts of a series of frame times, in milliseconds.
struct FrameTimeSummary {
  size_t frames = 0;
  double p50 = 0, p95 = 0, p99 = 0, max = 0, mean = 0;
  size_t over16 = 0;  // longer than 16.7 ms: one frame at 60 Hz missed
  size_t over33 = 0;  // longer than 33 ms
  size_t over50 = 0;  // longer than 50 ms
};

/// Summarises frame times in milliseconds; p is the smallest time at least p % of the frames do not exceed.
FrameTimeSummary summarizeFrameTimes(std::vector<double> milliseconds);

/// What one frame cost, as the loop measured it.
struct FrameSample {
  double start = 0;          // seconds since start at which the frame began
  double work = 0;           // seconds from the frame's start to the end of its work (drawn, ready to show)
  bool interactive = false;  // the game was interactive by the frame's end (the frame that said so counts)
  int shaderCompiles = 0;    // shader programs the frame built
  int uploads = 0;           // meshes and textures the frame sent to the GPU for the first time or changed
  int streamed = 0;          // sends of meshes rebuilt every frame (particles and the like)
  double presented = -1;     // seconds since start at which its swap returned (below 0: not measured)
  double processor = -1;     // processor seconds the process had used by then, every thread (below 0: not measured)
  // Samples shaded a pixel (below 0: not counted): the opaque pass's over the scene's pixels, and
  // every pass's (the interface's included) over the window's.
  double opaqueOverdraw = -1, allOverdraw = -1;
};

/// The figures of a whole run.
struct FrameReport {
  FrameTimeSummary work, interval;  // every frame; intervals from swap to swap where the swaps were timed
  FrameTimeSummary interactiveWork, interactiveInterval;  // frames from the first interactive one on
  double firstFrame = -1;                                 // seconds since start at which the first frame was presented
  double firstInteractive = -1;  // seconds since start at which the first interactive frame was presented
  double seconds = 0;            // from the first frame's start to the last frame's end
  int shaderCompiles = 0, uploads = 0, streamed = 0;
  int interactiveShaderCompiles = 0, interactiveUploads = 0;
  // Processor seconds (every thread) from the first interactive frame's end to the last frame's,
  // and the seconds of play between them (both 0 when the frames carried no processor times).
  double interactiveProcessor = 0, interactiveSeconds = 0;
  // Overdraw of the counted frames from the first interactive one on (frames 0 when none was).
  struct Overdraw {
    size_t frames = 0;
    double p50 = 0, p95 = 0, max = 0;  // the opaque pass's
    double allMean = 0;                // every pass's
  } overdraw;
  // The caller fills these in (processMemory, FrameStatistics::sampleMemory).
  uint64_t peakMemoryBytes = 0;               // peak resident
  uint64_t heapAtPeakBytes = 0;               // heap in use when the peak was last raised
  uint64_t residentBytes = 0, heapBytes = 0;  // at the end
};

class FrameStatistics {
 public:
  /// Records one frame. Frames come in the order they ran; intervals are between their starts.
  void add(const FrameSample& frame);
  /// Number of frames recorded.
  size_t frames() const { return samples_.size(); }
  /// Forgets the frames that began before `start` (a live read-out needs only the recent ones).
  void forgetBefore(double start);
  const std::vector<FrameSample>& samples() const { return samples_; }

  /// The whole run summarised (peak memory left at 0: the caller fills it in).
  FrameReport report() const;
  /// Frames per second and mean work (ms) over the frames that began in the last `seconds`,
  /// intervals from swap to swap where the swaps were timed.
  void recent(double seconds, double& fps, double& workMs, double& worstIntervalMs) const;

  /// Notes the heap in use whenever the process's peak resident has risen since the last call
  /// (once a frame is enough), so the report can say what the heap held at the peak.
  void sampleMemory();
  /// The heap in use when sampleMemory last saw the peak rise (0 before any sample).
  uint64_t heapAtPeak() const { return heapAtPeak_; }

 private:
  std::vector<FrameSample> samples_;
  uint64_t peakSeen_ = 0, heapAtPeak_ = 0;
};

/// The report as the lines --stats prints.
std::string formatFrameReport(const FrameReport& report);

/// The most memory the process has held at once (resident set; in the browser, the module's
/// memory), in bytes; 0 where unknown.
uint64_t peakMemoryBytes();

/// The process's memory now, in bytes (0 where unknown).
struct ProcessMemory {
  uint64_t peakResident = 0;  // the high-water mark of the resident set
  uint64_t resident = 0;      // the resident set now
  uint64_t heap = 0;          // bytes the allocator has handed out and not had back
};
ProcessMemory processMemory();

/// Processor seconds this process has used, every thread; 0 where unknown.
double processorSeconds();

}  // namespace ax
