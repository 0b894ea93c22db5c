// The house progress screen: the next house of the collection as a silhouette that its picture
// fills from the ground up, a wood bar with its counter, and continue. When the bar is full the
// panel flashes and turns gold, a glow burst and stars pop behind the house, and "HOUSE BUILT!"
// takes the place of the hint; the round skip button goes, continue stays.
#include <string>

#include "tools/screengen/screens.h"

namespace screengen {

namespace {
// Centred on a point given from the top of the parent.
Place FromTop(float x, float y, float w, float h) { return {0.5f, 1, 0.5f, 1, 0.5f, 0.5f, x, y, w, h}; }
}  // namespace

Json ProgressHouseScreen() {
  Modal m = MakeModal("ProgressHouse", 940, 1360, 10, "NEXT HOUSE", kGreen);
  Json silhouettes = Json::array(), pictures = Json::array();
  for (int h = 0; h < 8; ++h) {
    // One house at a time, drawn large: files of their own, so only the one shown is sent.
    silhouettes.push_back("Textures/Houses/House" + std::to_string(h) + "Mask/silhouette");
    pictures.push_back("Textures/Houses/House" + std::to_string(h) + "/picture");
  }
  Add(m.root, {{"type", "UIGetSkin"},
               {"percent", "Panel/Bar/Percent"},
               {"fill", "Panel/Bar/Fill"},
               {"background", "Panel"},
               {"backgroundSpr", Json::array({"Textures/UI/panel", "Textures/UI/panel_gold"})},
               {"cont", Json::array({"Panel/Skip", "Panel/Continue"})},
               {"fullBar", "Panel/FullBar"},
               {"tadaa", "Panel/Tadaa"},
               {"wood", "Panel/Wood"},
               {"transition", "Panel/Flash"},
               {"skinImg", Json::array({"Panel/House/Silhouette", "Panel/House/Built"})},
               {"skinImgSilhouette", silhouettes},
               {"skinImgSpr", pictures}});
  Add(m.root, Animator({PanelOpen(), PanelClose()}));

  const float houseY = -430;
  // The celebration behind the house.
  Json tadaa = Hidden(Element("Tadaa", FromTop(0, houseY, 1000, 1000)));
  Add(tadaa, Animator({State(
                 "Tadaa", 0.9f,
                 {{"Glow", "scale", {{0, 0.3f, 0.3f, 1}, {0.35f, 1.12f, 1.12f, 1}, {0.6f, 1, 1, 1}}},
                  {"Glow", "alpha", {{0, 0}, {0.2f, 1}}},
                  {"StarL", "scale", {{0, 0, 0, 1}, {0.3f, 0, 0, 1}, {0.5f, 1.25f, 1.25f, 1}, {0.65f, 1, 1, 1}}},
                  {"StarM", "scale", {{0, 0, 0, 1}, {0.4f, 0, 0, 1}, {0.6f, 1.25f, 1.25f, 1}, {0.75f, 1, 1, 1}}},
                  {"StarR", "scale", {{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.7f, 1.25f, 1.25f, 1}, {0.85f, 1, 1, 1}}}})}));
  Json glow = Element("Glow", Fill());
  Add(glow, Image("glow", false, "#FFFFFFE6"));
  Child(tadaa, std::move(glow));
  const struct {
    const char* name;
    float x, y, side;
  } stars[] = {{"StarL", -300, 200, 130}, {"StarM", 0, 330, 170}, {"StarR", 300, 200, 130}};
  for (const auto& s : stars) {
    Json star = Element(s.name, At(0.5f, 0.5f, s.x, s.y, s.side, s.side));
    Add(star, Image("star"));
    Child(tadaa, std::move(star));
  }
  Child(m.panel, std::move(tadaa));

  // The house: its silhouette, and over it its picture, filled from the ground up with the bar.
  Json house = Element("House", FromTop(0, houseY, 600, 600));
  Json shadow = Element("Silhouette", Fill());
  Add(shadow, Picture("Textures/Houses/House0Mask/silhouette", kSilhouette));
  Child(house, std::move(shadow));
  Json built = Element("Built", Fill());
  Json picture = Picture("Textures/Houses/House0/picture");
  picture["imageType"] = 2;
  picture["fillMethod"] = 1;  // vertical
  picture["fillOrigin"] = 0;  // from the bottom
  picture["fillAmount"] = 0;
  Add(built, std::move(picture));
  Child(house, std::move(built));
  Child(m.panel, std::move(house));

  // The bar with its counter; the wood and a hint beside it while it fills.
  Json wood = Element("Wood", Fill());
  Json logs = Element("Logs", FromTop(-350, -830, 140, 140));
  Add(logs, Image("wood"));
  Child(wood, std::move(logs));
  Json hint = Element("Hint", FromTop(0, -980, 820, 70));
  Add(hint, InkText("Bring wood to build it!", 48));
  Child(wood, std::move(hint));
  Child(m.panel, std::move(wood));

  Json bar = FilledBar("Bar", FromTop(60, -830, 640, 92), "progress_green", 11);
  Json count = Element("Percent", Fill());
  Add(count, Text("<sprite=12> 0/70", 56));
  Child(bar, std::move(count));
  Child(m.panel, std::move(bar));

  Json full = Hidden(Element("FullBar", FromTop(0, -985, 720, 150)));
  Add(full,
      Animator({State("Pop", 0.35f, {{"", "scale", {{0, 0.5f, 0.5f, 1}, {0.22f, 1.1f, 1.1f, 1}, {0.35f, 1, 1, 1}}}})}));
  Add(full, Image("ribbon", true, "#FFC933"));
  Json title = Element("Title", {0, 0, 1, 1, 0.5f, 0.5f, 0, 12, -120, -40});
  Add(title, Text("HOUSE BUILT!", 76));
  Child(full, std::move(title));
  Child(m.panel, std::move(full));

  Child(m.panel, Hidden(Button("Continue", At(0.5f, 0, 0, 70, 580, 196), "button_green", "CONTINUE", 70)));
  Child(m.panel, Hidden(CornerClose("Skip", 940)));

  // The flash over the whole card round the switch to the full state.
  Json flash = Hidden(Element("Flash", Fill(6)));
  Add(flash, Image("round", true, "#FFFFFF00"));
  Add(flash, Animator({State("Flash", 0.8f, {{"", "alpha", {{0, 0}, {0.12f, 0.9f}, {0.33f, 0.9f}, {0.8f, 0}}}})}));
  Child(m.panel, std::move(flash));
  return Template(m.Finish());
}

}  // namespace screengen
