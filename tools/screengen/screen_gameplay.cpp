// The in-run display over the stage: the wood the runner carries at the top left, the level at the
// top, the progress bar along the track with the finish flag at its end, and the pause button at
// the top right.
#include "tools/screengen/screens.h"

namespace screengen {

Json GameplayScreen() {
  Json root = ScreenRoot("Gameplay", "");
  Add(root, {{"type", "UIGameplay"},
             {"level", "TopBar/Level/Number"},
             {"fillBar", "TopBar/Progress/Fill"},
             {"pause", "TopBar/Pause"},
             {"wood", "TopBar/Wood/Amount"}});

  Json top = Element("TopBar", Across(1, 0, 360));
  Child(top, WoodPill(At(0, 1, kMargin, -kMargin - 20, 260, 124)));
  Child(top, LevelPill(At(0.5f, 1, 0, -kMargin - 16, 380, 132)));
  Child(top, RoundButton("Pause", At(1, 1, -kMargin, -kMargin, 150, 164), "round_teal", "pause"));

  Json bar = FilledBar("Progress", At(0.5f, 1, -20, -222, 700, 60), "progress_fill", 9);
  Json flag = Element("Flag", {1, 0.5f, 1, 0.5f, 0.5f, 0.5f, 20, 26, 112, 112});
  Add(flag, Image("flag"));
  Child(bar, std::move(flag));
  Child(top, std::move(bar));
  Child(root, std::move(top));
  return Template(std::move(root));
}

}  // namespace screengen
