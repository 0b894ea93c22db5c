// The settings panel over the main menu: the sound and vibration switches, closed by the round
// red button ("Close" hides the panel when it ends).
#include "tools/screengen/screens.h"

namespace screengen {

namespace {
Json Entry(const std::string& row) {
  std::string s = "Panel/" + row + "/Switch";
  return {{"name", row}, {"backgroundOn", s + "/On"}, {"handleOn", s + "/KnobOn"}, {"toggle", s}};
}
}  // namespace

Json SettingsScreen() {
  Modal m = MakeModal("Settings", 860, 620, 40, "SETTINGS", kTeal);
  Add(m.root, {{"type", "UISettings"},
               {"accept", "Panel/Close"},
               {"toggleData", Json::array({Entry("Sound"), Entry("Vibration")})}});
  Add(m.root, Animator({PanelOpen(), PanelClose("DisableUI")}));

  const struct {
    const char* name;
    const char* icon;
    float y;
  } rows[] = {{"Sound", "sound_on", 170}, {"Vibration", "vibrate_on", 360}};
  for (const auto& r : rows) {
    Json row = SettingRow(r.name, r.y, 740, r.icon, r.name);
    Child(row, FadeSwitch(At(1, 0.5f, -28, 4, 176, 96)));
    Child(m.panel, std::move(row));
  }
  Child(m.panel, CornerClose("Close", 860));
  return Template(m.Finish());
}

}  // namespace screengen
