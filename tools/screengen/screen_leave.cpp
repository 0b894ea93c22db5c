// The leave prompt over the main menu: "Leave the game?" with stay (cancel) and quit (confirm);
// the corner's close button cancels too.
#include "tools/screengen/screens.h"

namespace screengen {

Json LeaveScreen() {
  Modal m = MakeModal("Leave", 860, 640, 20, "QUIT", kRed);
  Add(m.root, {{"type", "UILeave"}, {"cancel", "Panel/Buttons/Stay"}, {"confirm", "Panel/Buttons/Quit"}});
  Add(m.root, Animator({PanelOpen(0.3f, "AnimationDone"), PanelClose()}));

  Json body = Element("Question", At(0.5f, 1, 0, -190, 760, 110));
  Add(body, InkText("Leave the game?", 64));
  Child(m.panel, std::move(body));
  Json buttons = Element("Buttons", At(0.5f, 0, 0, 70, 760, 190));
  Child(buttons, Button("Stay", At(0, 0.5f, 0, 0, 360, 190), "button_green", "STAY", 68));
  Child(buttons, Button("Quit", At(1, 0.5f, 0, 0, 360, 190), "button_red", "QUIT", 68));
  Child(m.panel, std::move(buttons));
  Json close = CornerClose("Close", 860);
  close["components"][2]["onClick"] =
      Json::array({{{"target", ""}, {"component", "UILeave"}, {"operation", "Cancel"}}});
  Child(m.panel, std::move(close));
  return Template(m.Finish());
}

}  // namespace screengen
