// The skin shop: the coin pill at the top right, and a cream panel with the equipped skin turning
// on a little stage, its name, the six skins in two rows of cells, and two buttons: unlock a
// random skin for its price (green), or watch a video for 2500 coins (orange). Locked cells show
// their skin darkened under a lock; the roulette lights them up in gold one after another; the
// skin worn has a green cell and a check. The round red button goes back to the menu.
#include <string>

#include "tools/screengen/screens.h"

namespace screengen {

namespace {

constexpr int kSkins = 6;
const char* const kNames[kSkins] = {"Runner", "Lumberjack", "Viking", "Gentleman", "King", "Wizard"};

constexpr float kCellW = 270, kCellH = 286, kGapX = 34, kGapY = 22;

Json Cell(int k) {
  std::string id = std::to_string(k);
  float x = float(k % 3 - 1) * (kCellW + kGapX), y = -float(k / 3) * (kCellH + kGapY);
  Json cell = Element("Skin" + id, At(0.5f, 1, x, y, kCellW, kCellH));
  Add(cell, Image("cell", true, "", true));
  Add(cell, {{"type", "Toggle"},
             {"isOn", false},
             {"targetGraphic", "@."},
             {"graphic", "@./Check"},
             {"disabledColor", "#FFFFFF"}});
  Add(cell,
      {{"type", "SkinButton"}, {"selectedSkinToggle", "@."}, {"particle", "@./Particle"}, {"locked", "@./Locked"}});
  // A gentle bob of the skin in its cell, neighbours out of step.
  const float len = 1.6f, up = k % 2 == 0 ? 20.0f : 8.0f, down = k % 2 == 0 ? 8.0f : 20.0f;
  Add(cell,
      Animator({State("Idle", len, {{"Portrait", "anchoredPosition", {{0, 0, up}, {len / 2, 0, down}, {len, 0, up}}}},
                      true)}));

  // [0] a soft shadow under the skin, [1] the roulette frame (a locked cell's look, gold when
  // lit), [2] the skin, [3] the mark of the skin worn, [4] the lock, [5] the unlock burst.
  Json shade = Element("Shade", At(0.5f, 0, 0, 22, 190, 42));
  Add(shade, Image("shadow", false, "#FFFFFF8C"));
  Child(cell, std::move(shade));
  Json frame = Element("Frame", Fill());
  Add(frame, Image("cell_locked", true));
  Child(cell, std::move(frame));
  Json portrait = Element("Portrait", At(0.5f, 0.5f, 0, 14, 236, 236));
  Add(portrait, Picture("Textures/Portraits/skin_" + id));
  Child(cell, std::move(portrait));
  Json check = Element("Check", At(1, 1, -14, -14, 78, 78));
  Add(check, Image("badge_check"));
  Child(cell, std::move(check));
  Json locked = Element("Locked", Fill());
  Json dark = Element("Portrait", At(0.5f, 0.5f, 0, 14, 236, 236));
  Add(dark, Picture("Textures/Portraits/skin_" + id, "#5E6C86"));
  Child(locked, std::move(dark));
  Json lock = Element("Lock", At(1, 0, -14, 14, 86, 86));
  Add(lock, Image("lock"));
  Child(locked, std::move(lock));
  Child(cell, std::move(locked));
  Json burst = Hidden(Element("Particle", Fill()));
  Add(burst, Animator({State("Burst", 0.9f,
                             {{"Glow", "scale", {{0, 0.2f, 0.2f, 1}, {0.3f, 1.3f, 1.3f, 1}, {0.9f, 1.5f, 1.5f, 1}}},
                              {"Glow", "alpha", {{0, 1}, {0.45f, 1}, {0.9f, 0}}},
                              {"Star1", "anchoredPosition", {{0, 0, 0}, {0.5f, -120, 130}}},
                              {"Star2", "anchoredPosition", {{0, 0, 0}, {0.5f, 125, 110}}},
                              {"Star3", "anchoredPosition", {{0, 0, 0}, {0.5f, 10, -140}}},
                              {"Star1", "alpha", {{0, 1}, {0.6f, 1}, {0.9f, 0}}},
                              {"Star2", "alpha", {{0, 1}, {0.6f, 1}, {0.9f, 0}}},
                              {"Star3", "alpha", {{0, 1}, {0.6f, 1}, {0.9f, 0}}}})}));
  Json glow = Element("Glow", At(0.5f, 0.5f, 0, 0, 420, 420));
  Add(glow, Image("glow"));
  Child(burst, std::move(glow));
  for (int s = 1; s <= 3; ++s) {
    Json star = Element("Star" + std::to_string(s), At(0.5f, 0.5f, 0, 0, 70, 70));
    Add(star, Image("star"));
    Child(burst, std::move(star));
  }
  Child(cell, std::move(burst));
  return cell;
}

// A two-line button: a caption above and a line of its own below (the price, the reward).
Json TwoLine(const std::string& name, const Place& place, const std::string& sprite, const std::string& caption,
             const std::string& line, const std::string& icon) {
  Json b = Button(name, place, sprite, caption, 50);
  float left = icon.empty() ? 0 : 70;
  Json c = Element("Caption", {0, 0.5f, 1, 1, 0.5f, 0.5f, left * 0.5f, -4, -40 - left, -10});
  Add(c, Fitted(Text(caption, 50), 36));
  b["children"] = Json::array({std::move(c)});
  Json l = Element(name == "Buy" ? "Price" : "Reward", {0, 0, 1, 0.5f, 0.5f, 0.5f, left * 0.5f, 22, -40 - left, -6});
  Add(l, Fitted(Text(line, 64), 40));
  Child(b, std::move(l));
  if (!icon.empty()) {
    Json i = Element("Icon", {0, 0.5f, 0, 0.5f, 0, 0.5f, 26, 8, 104, 104});
    Add(i, Image(icon));
    Child(b, std::move(i));
  }
  return b;
}

}  // namespace

Json ShopScreen() {
  Json root = ScreenRoot("Shop", "");
  Json cells = Json::array(), names = Json::array();
  for (int k = 0; k < kSkins; ++k) {
    cells.push_back("Panel/Grid/Skin" + std::to_string(k));
    names.push_back(kNames[k]);
  }
  Json coins = Json::array();
  for (int c = 0; c < 6; ++c) coins.push_back("CoinFly/Coin" + std::to_string(c));
  Add(root, {{"type", "UIShop"},
             {"backHome", "Panel/Close"},
             {"money", "TopBar/Coins/Amount"},
             {"price", "Panel/Buy/Price"},
             {"buySkin", "Panel/Buy"},
             {"soldOut", "Panel/SoldOut"},
             {"notEnoughMoney", "Panel/Buy/NotEnough"},
             {"purchasing", "Panel/Purchasing"},
             {"changeBtn", "Panel/Video"},
             {"toggleGroup", "Panel/Grid"},
             {"skin", cells},
             {"skinSpr", Json::array({"Textures/UI/cell", "Textures/UI/cell_selected", "Textures/UI/cell_locked"})},
             {"selectedLockedSkin", "Textures/UI/cell_gold"},
             {"skinAnim", cells},
             {"getCoin", coins},
             {"coinObj", "TopBar/Coins/Icon"},
             {"skinName", "Panel/Name"},
             {"names", names}});
  Add(root, Animator({PanelOpen(0.3f), PanelClose()}));

  Json dim = Element("Dim", Fill());
  Add(dim, Colour(kDim, true));
  Child(root, std::move(dim));

  Json panel = Element("Panel", At(0.5f, 0.5f, 0, -100, 1000, 1580));
  Add(panel, Image("panel", true, "", true));
  Add(panel, {{"type", "CanvasGroup"}});
  Json ribbon = Element("Ribbon", {0.5f, 1, 0.5f, 1, 0.5f, 0.5f, 0, 6, 720, 150});
  Add(ribbon, Image("ribbon", true, kOrange));
  Json title = Element("Title", {0, 0, 1, 1, 0.5f, 0.5f, 0, 12, -120, -40});
  Add(title, Text("SKINS", 84));
  Child(ribbon, std::move(title));
  Child(panel, std::move(ribbon));

  // The skin worn, turning on its stage (drawn by the shop's preview camera).
  Json stage = Element("Stage", At(0.5f, 1, 0, -104, 620, 516));
  Add(stage, Image("stage", true));
  Json shadow = Element("Shadow", At(0.5f, 0, 0, 34, 300, 70));
  Add(shadow, Image("shadow"));
  Child(stage, std::move(shadow));
  Json view = Element("Preview", At(0.5f, 0, 0, 6, 510, 510));
  Add(view, {{"type", "ImageView"}, {"renderTexture", "Textures/Previews/Skin"}, {"raycastTarget", false}});
  Child(stage, std::move(view));
  Child(panel, std::move(stage));
  Json name = Element("Name", At(0.5f, 1, 0, -626, 800, 80));
  Add(name, InkText(kNames[0], 60));
  Child(panel, std::move(name));

  Json grid = Element("Grid", At(0.5f, 1, 0, -714, 900, 2 * kCellH + kGapY));
  Add(grid, {{"type", "ToggleGroup"}});
  for (int k = 0; k < kSkins; ++k) Child(grid, Cell(k));
  Child(panel, std::move(grid));

  const Place buyAt = At(0.5f, 0, -236, 58, 444, 196), videoAt = At(0.5f, 0, 236, 58, 444, 196);
  Json buy = TwoLine("Buy", buyAt, "button_green", "UNLOCK RANDOM", "<sprite=14> 4000", "");
  // Short of the price: the button greys over and says so where its caption was.
  Json poor = Hidden(Element("NotEnough", Fill()));
  Json veil = Element("Veil", Fill());
  Add(veil, Image("button_white", true, "#34435A99"));
  Child(poor, std::move(veil));
  Json tag = Element("Tag", {0, 0.5f, 1, 1, 0.5f, 0.5f, 0, -2, -60, -22});
  Add(tag, Image("button_red", true));
  Json need = Element("Caption", {0, 0, 1, 1, 0.5f, 0.5f, 0, 6, -30, -10});
  Add(need, Fitted(Text("NEED COINS", 44), 30));
  Child(tag, std::move(need));
  Child(poor, std::move(tag));
  Child(buy, std::move(poor));
  Child(panel, std::move(buy));
  Child(panel, TwoLine("Video", videoAt, "button_orange", "FREE COINS", "<sprite=14> 2500", "video"));

  Json rolling = Hidden(Element("Purchasing", buyAt));
  Add(rolling, Image("button_yellow", true, "", true));
  Add(rolling,
      Animator({State("Pulse", 0.8f, {{"Caption", "scale", {{0, 1, 1, 1}, {0.4f, 1.08f, 1.08f, 1}, {0.8f, 1, 1, 1}}}},
                      true)}));
  Json rollText = Element("Caption", {0, 0, 1, 1, 0.5f, 0.5f, 0, 8, -70, -30});
  Add(rollText, Fitted(Text("UNLOCKING...", 52), 36));
  Child(rolling, std::move(rollText));
  Child(panel, std::move(rolling));

  Json sold = Hidden(Element("SoldOut", buyAt));
  Add(sold, Image("button_slate", true, "", true));
  Json soldText = Element("Caption", {0, 0, 1, 1, 0.5f, 0.5f, 0, 8, -40, -30});
  Add(soldText, Fitted(Text("SOLD OUT", 64), 40));
  Child(sold, std::move(soldText));
  Child(panel, std::move(sold));
  Child(panel, CornerClose("Close", 1000));
  Child(root, std::move(panel));

  Json top = Element("TopBar", Across(1, 0, 280));
  Child(top, CoinPill(At(1, 1, -kMargin, -kMargin - 20, 290, 124)));
  Child(root, std::move(top));
  // The coins a video pays, where they set off from (over the video button), flying to the pill.
  Json fly = Element("CoinFly", At(0.5f, 0.5f, 236, -100 - 790 + 58 + 98, 10, 10));
  for (int c = 0; c < 6; ++c) {
    Json coin = Hidden(Element("Coin" + std::to_string(c), At(0.5f, 0.5f, 0, 0, 96, 96)));
    Add(coin, Image("coin"));
    Child(fly, std::move(coin));
  }
  Child(root, std::move(fly));

  return Template(std::move(root));
}

}  // namespace screengen
