// The win screen. For now only the panel that says the level is complete; its payout, video
// offers and hand-over come with the win screen's own task.
#include "tools/screengen/screens.h"

namespace screengen {

Json WinScreen() {
  Modal m = MakeModal("Win", 860, 640, 60, "WELL DONE!", kGreen);
  Add(m.root, {{"type", "UIWin"}});
  Json glow = Element("Glow", At(0.5f, 0.5f, 0, 80, 1200, 1200));
  Add(glow, Image("glow", false, "#FFFFFFCC"));
  Child(m.root, std::move(glow));
  const float xs[3] = {-190, 0, 190}, ys[3] = {-215, -190, -215}, sizes[3] = {150, 190, 150};
  for (int i = 0; i < 3; ++i) {
    Json star = Element("Star" + std::to_string(i + 1), At(0.5f, 1, xs[i], ys[i], sizes[i], sizes[i]));
    Add(star, Image("star"));
    Child(m.panel, std::move(star));
  }
  Json body = Element("Message", At(0.5f, 0, 0, 150, 760, 110));
  Add(body, InkText("Level complete!", 68));
  Child(m.panel, std::move(body));
  return Template(m.Finish());
}

}  // namespace screengen
