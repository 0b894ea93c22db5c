// The lose screen. For now only the panel that says the run is lost; its consolation payout,
// retry and continue come with the lose screen's own task.
#include "tools/screengen/screens.h"

namespace screengen {

Json LoseScreen() {
  Modal m = MakeModal("Lose", 860, 560, 60, "OH NO!", kRed);
  Add(m.root, {{"type", "UILose"}});
  Json body = Element("Message", At(0.5f, 1, 0, -200, 760, 110));
  Add(body, InkText("Level failed", 68));
  Child(m.panel, std::move(body));
  Json hint = Element("Hint", At(0.5f, 1, 0, -310, 760, 90));
  Add(hint, InkText("Keep your wood on the way!", 48));
  Child(m.panel, std::move(hint));
  return Template(m.Finish());
}

}  // namespace screengen
