#pragma once
// The lose screen, shown by the switch to UISTATE::LOSE: the consolation payout, which flies into
// the balance coin by coin (CoinFly) whichever button is pressed, then a second later the covered
// rebuild of the stage: to the main menu (continue) or straight into a new run of the same level
// (retry). A loss never advances the level.
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/CoinFly.h"

class UILose : public ax::Component {
  AX_COMPONENT(UILose)

 public:
  ax::Ref<ax::Label> reward;                        // the payout line (designer)
  ax::Ref<ax::Label> playerCoin;                    // the coin balance (designer)
  ax::Ref<ax::Button> cont;                         // back to the main menu (designer)
  ax::Ref<ax::Button> retry;                        // the same level again at once (designer)
  std::vector<ax::Ref<ax::RectTransform>> getCoin;  // the six coins that fly (designer)
  ax::Ref<ax::GameObject> coinObj;                  // where they land: the coin by the balance (designer)
  ax::Ref<ax::Label> title;                         // the ribbon: "LEVEL N FAILED" (designer)
  int temp = 0;                                     // what each of the first five coins adds
  int tempTotalCoin = 0;                            // the balance the sixth coin sets

  /// Called by the switch to the lose screen, after it is shown: the labels.
  void EnableUI();
  /// The payout, then the rebuild that ends in the main menu.
  void Continue();
  /// The payout, then the rebuild that ends in a new run of the same level.
  void Retry();

  void onStart() override;
  void onEnable() override;

 private:
  void Pay();
  void GetMoneyAnimation();
  CoinFly fly_;
};
