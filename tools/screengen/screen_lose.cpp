// The lose screen over the stage: the "LEVEL N FAILED" ribbon, the lost wood, the consolation
// payout with its coin, retry (straight into the same level) and home; the balance at the top
// right, where the six coins fly from the payout.
#include "tools/screengen/screens.h"

namespace screengen {

namespace {
constexpr float kPanelY = -60, kPanelH = 1040;
constexpr float kPayoutTop = 430, kPayoutH = 150;  // from the card's top
}  // namespace

Json LoseScreen() {
  Modal m = MakeModal("Lose", 900, kPanelH, kPanelY, "LEVEL 1 FAILED", kRed);
  Json& ribbon = m.panel["children"][0];
  ribbon["components"][0]["sizeDelta"] = Json::array({900, 160});
  Json& title = ribbon["children"][0]["components"][1];
  title = Fitted(title, 50);

  Add(m.root, {{"type", "UILose"},
               {"reward", "Panel/Payout"},
               {"playerCoin", "TopBar/Coins/Amount"},
               {"cont", "Panel/Home"},
               {"retry", "Panel/Retry"},
               {"getCoin", PayoutCoinPaths()},
               {"coinObj", "TopBar/Coins/Icon"},
               {"title", "Panel/Ribbon/Title"}});
  Json open = PanelOpen(0.6f);
  open["tracks"].push_back(
      {{"path", "Panel/Lost/Badge"},
       {"property", "scale"},
       {"keys", Json::array({Json::array({0, 0, 0, 1}), Json::array({0.25f, 0, 0, 1}),
                             Json::array({0.42f, 1.3f, 1.3f, 1}), Json::array({0.55f, 1, 1, 1})})}});
  Add(m.root, Animator({open}));

  // The wood of the run, crossed out.
  Json lost = Element("Lost", At(0.5f, 1, 0, -100, 230, 230));
  Add(lost, Image("wood"));
  Json badge = Element("Badge", At(1, 0, 30, -10, 110, 120));
  Add(badge, Image("round_red"));
  Json cross = Element("Icon", At(0.5f, 0.5f, 0, 6, 60, 60));
  Add(cross, Image("close"));
  Child(badge, std::move(cross));
  Child(lost, std::move(badge));
  Child(m.panel, std::move(lost));
  Json message = Element("Message", At(0.5f, 1, 0, -345, 800, 70));
  Add(message, InkText("Keep your wood on the way!", 50));
  Child(m.panel, std::move(message));
  Json payout = Element("Payout", At(0.5f, 1, 0, -kPayoutTop, 800, kPayoutH));
  Add(payout, InkText("<sprite=14> +0", 110));
  Child(m.panel, std::move(payout));
  Child(m.panel, Button("Retry", At(0.5f, 0, 0, 245, 620, 200), "button_green", "RETRY", 72, "retry"));
  Child(m.panel, Button("Home", At(0.5f, 0, 0, 60, 620, 160), "button_teal", "HOME", 64, "house"));
  Json root = m.Finish();

  AddPayoutCoins(root, -150, kPanelY + kPanelH * 0.5f - kPayoutTop - kPayoutH * 0.5f);
  return Template(std::move(root));
}

}  // namespace screengen
