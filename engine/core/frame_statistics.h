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
  double work = 0;           // seconds from the frame's start to its end (drawn and presented)
  bool interactive = false;  // the game was interactive by the frame's end (the frame that said so counts)
  int shaderCompiles = 0;    // shader programs the frame built
  int uploads = 0;           // meshes and textures the frame sent to the GPU for the first time or changed
  int streamed = 0;          // sends of meshes rebuilt every frame (particles and the like)
};

/// The figures of a whole run.
struct FrameReport {
  FrameTimeSummary work, interval;                        // every frame
  FrameTimeSummary interactiveWork, interactiveInterval;  // frames from the first interactive one on
  double firstFrame = -1;                                 // seconds since start at which the first frame was presented
  double firstInteractive = -1;  // seconds since start at which the first interactive frame was presented
  double seconds = 0;            // from the first frame's start to the last frame's end
  int shaderCompiles = 0, uploads = 0, streamed = 0;
  int interactiveShaderCompiles = 0, interactiveUploads = 0;
  uint64_t peakMemoryBytes = 0;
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
  /// Frames per second and mean work (ms) over the frames that began in the last `seconds`.
  void recent(double seconds, double& fps, double& workMs, double& worstIntervalMs) const;

 private:
  std::vector<FrameSample> samples_;
};

/// The report as the lines --stats prints.
std::string formatFrameReport(const FrameReport& report);

/// The most memory the process has held at once (resident set; in the browser, the module's
/// memory), in bytes; 0 where unknown.
uint64_t peakMemoryBytes();

}  // namespace ax
