// The pause panel over a stopped run: sound, music and vibration switches, resume and home. The
// countdown label sits outside the card, so it stays while "Close" shrinks the card away.
#include "tools/screengen/screens.h"

namespace screengen {

namespace {
Json Entry(const std::string& row) {
  std::string s = "Panel/" + row + "/Switch";
  return {{"name", row}, {"handle", s + "/Knob"}, {"backgroundOn", s + "/On"}, {"toggle", s}};
}
}  // namespace

Json PauseScreen() {
  Modal m = MakeModal("Pause", 860, 1130, 60, "PAUSED", kOrange);
  Add(m.root, {{"type", "UIPause"},
               {"resume", "Panel/Resume"},
               {"home", "Panel/Home"},
               {"toggleData", Json::array({Entry("Sound"), Entry("Music"), Entry("Vibration")})},
               {"countdown", "Countdown"}});
  Add(m.root, Animator({PanelOpen(), PanelClose()}));

  const struct {
    const char* name;
    const char* icon;
    float y;
  } rows[] = {{"Sound", "sound_on", 165}, {"Music", "music", 335}, {"Vibration", "vibrate_on", 505}};
  for (const auto& r : rows) {
    Json row = SettingRow(r.name, r.y, 740, r.icon, r.name);
    Child(row, SlideSwitch(At(1, 0.5f, -28, 4, 176, 96)));
    Child(m.panel, std::move(row));
  }
  Child(m.panel, Button("Resume", At(0.5f, 0, 0, 250, 620, 200), "button_green", "RESUME", 72, "play"));
  Child(m.panel, Button("Home", At(0.5f, 0, 0, 70, 620, 160), "button_teal", "HOME", 64, "house"));
  Json panelRoot = m.Finish();

  Json count = Element("Countdown", At(0.5f, 0.5f, 0, 80, 600, 420));
  Json label = Text("", 320);
  label["effectColor"] = "#1A5F7A";
  label["effectDistance"] = Json::array({9, 9});
  Add(count, std::move(label));
  Child(panelRoot, std::move(count));
  return Template(std::move(panelRoot));
}

}  // namespace screengen
