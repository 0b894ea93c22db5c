// The win screen over the finished stage: a glow turning behind three stars that pop in one by
// one over the "LEVEL N COMPLETE!" ribbon, the payout with its coin, the video offer (double or
// triple, one at a time, with the video icon), a hint when no video is ready, and continue; the
// balance at the top right, where the six coins fly from the payout.
#include "tools/screengen/screens.h"

namespace screengen {

namespace {
constexpr float kPanelY = -60, kPanelH = 1000;
constexpr float kPayoutTop = 270, kPayoutH = 150;  // from the card's top

Json Offer(const std::string& name, const std::string& caption, bool hidden) {
  Json b = Button(name, At(0.5f, 0, 0, 300, 720, 220), "button_orange", caption, 72, "video");
  return hidden ? Hidden(std::move(b)) : b;
}
}  // namespace

Json WinScreen() {
  Modal m = MakeModal("Win", 900, kPanelH, kPanelY, "LEVEL 1 COMPLETE!", kGreen);
  // A wider ribbon than the other panels', for the level's number; the title shrinks to fit it.
  Json& ribbon = m.panel["children"][0];
  ribbon["components"][0]["sizeDelta"] = Json::array({960, 160});
  Json& title = ribbon["children"][0]["components"][1];
  title = Fitted(title, 50);

  Add(m.root, {{"type", "UIWin"},
               {"reward", "Panel/Payout"},
               {"playerCoin", "TopBar/Coins/Amount"},
               {"watchAds", Json::array({"Panel/Double", "Panel/Triple"})},
               {"cont", "Panel/Continue"},
               {"getCoin", PayoutCoinPaths()},
               {"coinObj", "TopBar/Coins/Icon"},
               {"title", "Panel/Ribbon/Title"},
               {"noVideo", "Panel/NoVideo"}});
  Json open = PanelOpen(0.8f);
  for (int i = 0; i < 3; ++i) {
    float t = 0.25f + 0.12f * float(i);
    open["tracks"].push_back(
        {{"path", "Panel/Star" + std::to_string(i + 1)},
         {"property", "scale"},
         {"keys", Json::array({Json::array({0, 0, 0, 1}), Json::array({t, 0, 0, 1}),
                               Json::array({t + 0.15f, 1.3f, 1.3f, 1}), Json::array({t + 0.27f, 1, 1, 1})})}});
  }
  open["tracks"].push_back(
      {{"path", "Glow"},
       {"property", "alpha"},
       {"keys", Json::array({Json::array({0, 0}), Json::array({0.3f, 0}), Json::array({0.6f, 0.9f})})}});
  Add(m.root, Animator({open}));

  // The glow turns behind the stars, between the dim and the card.
  Json glow = Element("Glow", At(0.5f, 0.5f, 0, kPanelY + kPanelH * 0.5f + 210, 1100, 1100));
  Add(glow, Image("glow", false, "#FFFFFFD0"));
  Add(glow, {{"type", "Spin"}, {"speed", 18}});
  m.root["children"].insert(m.root["children"].begin() + 1, std::move(glow));

  // Over the ribbon, the middle one highest.
  const float xs[3] = {-215, 0, 215}, ys[3] = {215, 265, 215}, sizes[3] = {170, 230, 170}, turns[3] = {14, 0, -14};
  for (int i = 0; i < 3; ++i) {
    Json star = Element("Star" + std::to_string(i + 1), At(0.5f, 1, xs[i], ys[i], sizes[i], sizes[i]));
    star["rotation"] = Json::array({0, 0, turns[i]});
    Add(star, Image("star"));
    Child(m.panel, std::move(star));
  }
  Json caption = Element("Caption", At(0.5f, 1, 0, -180, 760, 70));
  Add(caption, InkText("YOUR REWARD", 48));
  Child(m.panel, std::move(caption));
  Json payout = Element("Payout", At(0.5f, 1, 0, -kPayoutTop, 800, kPayoutH));
  Add(payout, InkText("<sprite=14> +0", 120));
  Child(m.panel, std::move(payout));
  Child(m.panel, Offer("Double", "CLAIM x2", false));
  Child(m.panel, Offer("Triple", "CLAIM x3", true));
  Json hint = Element("NoVideo", At(0.5f, 0, 0, 232, 760, 56));
  Add(hint, InkText("No video right now", 42));
  Child(m.panel, Hidden(std::move(hint)));
  Child(m.panel, Button("Continue", At(0.5f, 0, 0, 50, 560, 170), "button_green", "CONTINUE", 64));
  Json root = m.Finish();

  // The coins rest on the payout's coin, above everything, until they fly.
  AddPayoutCoins(root, -190, kPanelY + kPanelH * 0.5f - kPayoutTop - kPayoutH * 0.5f);
  return Template(std::move(root));
}

}  // namespace screengen
