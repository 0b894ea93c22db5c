#pragma once
// The F3 overlay for players and testers: frames per second and the time a
// frame lasts, the mean work of a frame and the longest gap between frames,
// over the last half second, in the top-left corner over everything else. Its labels live at the root of
// the current world while shown.
#include "engine/core/frame_statistics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace ax {

class TextLabel;

class StatsOverlay {
 public:
  /// Shows the overlay in the current world (making its labels the first time), or hides it.
  void setVisible(bool visible);
  bool visible() const;
  /// Refreshes the figures from the statistics, at most four times a second.
  void update(const FrameStatistics& stats, double now);
  /// The text shown (empty until the first update).
  const std::string& text() const { return text_; }

 private:
  void place();
  Ref<GameObject> root_;
  Ref<TextLabel> shade_, label_;
  std::string text_;
  double shownAt_ = -1;
};

}  // namespace ax
