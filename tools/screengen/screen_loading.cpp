// The loading screen: the sky, the game's name and axe over a glow, the cycling "Loading" label
// and its bar. It pops its logo in when it appears and fades away with "Close".
#include "tools/screengen/screens.h"

namespace screengen {

Json LoadingScreen() {
  Json root = ScreenRoot("Loading", "");
  Add(root, {{"type", "CanvasGroup"}});
  Add(root, {{"type", "UILoading"}, {"loading", "Label"}, {"loadingBar", "Bar"}});
  Add(root, Animator({State("Intro", 0.45f,
                            {{"Logo", "scale", {{0, 0.7f, 0.7f, 1}, {0.28f, 1.06f, 1.06f, 1}, {0.45f, 1, 1, 1}}},
                             {"Glow", "alpha", {{0, 0}, {0.45f, 0.7f}}}}),
                      State("Close", 0.67f,
                            {{"", "alpha", {{0, 1}, {0.35f, 0}}},
                             {"Logo", "scale", {{0, 1, 1, 1}, {0.35f, 1.15f, 1.15f, 1}}}})}));

  // A little larger than the screen, so the sprite's filtered rim stays out of sight.
  Json sky = Element("Background", Fill(-16));
  Add(sky, Image("sky", false, "", true));  // takes every touch while the game loads
  Child(root, std::move(sky));

  Json glow = Element("Glow", At(0.5f, 0.5f, 0, 330, 1000, 1000));
  Add(glow, Image("glow", false, "#FFFFFFB3"));
  Child(root, std::move(glow));

  Json logo = Element("Logo", At(0.5f, 0.5f, 0, 300, 1000, 760));
  Json axe = Element("Axe", At(0.5f, 0.5f, 0, 170, 380, 380));
  Add(axe, Image("axe"));
  Child(logo, std::move(axe));
  Json shadow = Element("Shadow", At(0.5f, 0.5f, 0, -122, 1000, 200));
  Json shade = InkText("AXEWAY", 176);
  shade["color"] = "#1A5F7ACC";
  Add(shadow, std::move(shade));
  Child(logo, std::move(shadow));
  Json title = Element("Title", At(0.5f, 0.5f, 0, -110, 1000, 200));
  Json t = Text("AXEWAY", 176);
  t["effectColor"] = "#1A5F7A";
  t["effectDistance"] = Json::array({7, 7});
  Add(title, std::move(t));
  Child(logo, std::move(title));
  Json tagline = Element("Tagline", At(0.5f, 0.5f, 0, -262, 1000, 80));
  Add(tagline, Text("Chop wood. Build homes.", 54));
  Child(logo, std::move(tagline));
  Child(root, std::move(logo));

  // Left-aligned in a fixed box, so the dots grow without moving the word.
  Json label = Element("Label", At(0.5f, 0, 40, 340, 340, 90));
  Add(label, Text("Loading", 62, 3));
  Child(root, std::move(label));

  Json bar = Element("Bar", At(0.5f, 0, 0, 230, 780, 76));
  Add(bar, {{"type", "Slider"}, {"fillRect", "Bar/Fill Area/Fill"}, {"interactable", false}, {"value", 0}});
  Json back = Element("Back", Fill());
  Add(back, Image("bar_back", true, kPillBack));
  Child(bar, std::move(back));
  Json area = Element("Fill Area", Fill(10));
  Json fill = Element("Fill", {0, 0, 0, 1, 0.5f, 0.5f, 0, 0, 0, 0});
  Add(fill, Image("bar_fill", true));
  Child(area, std::move(fill));
  Child(bar, std::move(area));
  Child(root, std::move(bar));
  return Template(std::move(root));
}

}  // namespace screengen
