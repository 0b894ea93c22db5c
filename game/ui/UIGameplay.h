#pragma once
// The in-run display: the level, a bar of how far the runner has come along the track, the wood
// he carries, and the pause button (it takes presses only while the run is in play).
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"

class UIGameplay : public ax::Component {
  AX_COMPONENT(UIGameplay)

 public:
  ax::Ref<ax::Label> level;        // the level number (designer)
  ax::Ref<ax::ImageView> fillBar;  // the track progress, fill amount 0 to 1 (designer)
  ax::Ref<ax::Button> pause;       // opens the pause panel (designer)
  ax::Ref<ax::Label> wood;         // the wood the runner carries (designer)

  /// Shows the level and an empty bar; called by the switch into the run.
  void EnableUI();
  /// The pause button: stops the run and opens the pause panel.
  void Pause();

  void onStart() override;
  void onUpdate() override;

 private:
  // Shows the runner's wood; a change pops the counter.
  void ShowWood(int units, bool pop);
  int shownWood_ = -1;
};
