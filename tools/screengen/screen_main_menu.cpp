// The main menu over the live stage: the settings gear, the level and the coin balance along the
// top, the game's name, and the shop, play and house buttons along the bottom. Each showing
// slides the bars in ("Open"), whose end switches the animator off.
#include "tools/screengen/screens.h"

namespace screengen {

Json MainMenuScreen() {
  Json root = ScreenRoot("MainMenu", "");
  Add(root, {{"type", "UIMenu"},
             {"money", "TopBar/Coins/Amount"},
             {"level", "TopBar/Level/Number"},
             {"settings", "TopBar/Settings"},
             {"play", "BottomBar/Play"},
             {"shop", "BottomBar/Shop"},
             {"house", "BottomBar/House"}});
  Add(root, Animator({State("Open", 0.4f,
                            {{"TopBar", "anchoredPosition", {{0, 0, 320}, {0.2f, 0, -14}, {0.32f, 0, 0}}},
                             {"BottomBar", "anchoredPosition", {{0, 0, -460}, {0.22f, 0, 16}, {0.34f, 0, 0}}},
                             {"Logo", "scale", {{0, 0.6f, 0.6f, 1}, {0.26f, 1.06f, 1.06f, 1}, {0.4f, 1, 1, 1}}}},
                            false, {{0.4f, "AnimationDone"}})}));

  Json top = Element("TopBar", Across(1, 0, 280));
  Child(top, RoundButton("Settings", At(0, 1, kMargin, -kMargin, 150, 164), "round_teal", "gear"));
  // The coin pill's coin stands out past its left end (to 704): the level pill ends well before it.
  Child(top, LevelPill(At(0.5f, 1, -15, -kMargin - 16, 310, 132)));
  Child(top, CoinPill(At(1, 1, -kMargin, -kMargin - 20, 290, 124)));
  Child(root, std::move(top));

  Json logo = Element("Logo", At(0.5f, 1, 0, -300, 900, 260));
  Json axe = Element("Axe", At(0.5f, 0.5f, -300, 10, 190, 190));
  Add(axe, Image("axe"));
  Child(logo, std::move(axe));
  Json title = Element("Title", At(0.5f, 0.5f, 70, 0, 640, 200));
  Json t = Text("AXEWAY", 132);
  t["effectColor"] = "#1A5F7A";
  t["effectDistance"] = Json::array({6, 6});
  Add(title, std::move(t));
  Child(logo, std::move(title));
  Child(root, std::move(logo));

  Json bottom = Element("BottomBar", Across(0, 0, 460));
  Child(bottom, TileButton("Shop", At(0, 0, kMargin, 96, 230, 244), "button_orange", "SHOP", "shop"));
  Child(bottom, Button("Play", At(0.5f, 0, 0, 110, 500, 216), "button_green", "PLAY", 72, "play"));
  Child(bottom, TileButton("House", At(1, 0, -kMargin, 96, 230, 244), "button_teal", "HOUSES", "house"));
  Child(root, std::move(bottom));
  return Template(std::move(root));
}

}  // namespace screengen
