#pragma once
// The win screen, shown by the switch to UISTATE::WIN: the run's payout, one rewarded video
// offer that doubles or triples it (which of the two is drawn at every showing; the offer takes
// touches only when a video was ready as the screen came up), and a plain continue. Either way
// the payout flies into the balance coin by coin (CoinFly), and a second after the choice the
// screen hands over: to the skin progress screen, or, with every house of the collection built,
// through the covered rebuild to the main menu.
//
// A granted video's extra coins are declared owed before they fly, so a kill during the fly still
// pays the multiplied payout at the next start.
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/CoinFly.h"

class UIWin : public ax::Component {
  AX_COMPONENT(UIWin)

 public:
  ax::Ref<ax::Label> reward;                        // the payout line (designer)
  ax::Ref<ax::Label> playerCoin;                    // the coin balance (designer)
  std::vector<ax::Ref<ax::Button>> watchAds;        // 0: the double offer, 1: the triple offer (designer)
  ax::Ref<ax::Button> cont;                         // the plain payout (designer)
  std::vector<ax::Ref<ax::RectTransform>> getCoin;  // the six coins that fly (designer)
  ax::Ref<ax::GameObject> coinObj;                  // where they land: the coin by the balance (designer)
  ax::Ref<ax::Label> title;                         // the ribbon: "LEVEL N COMPLETE!" (designer)
  ax::Ref<ax::GameObject> noVideo;                  // shown under the offer while it cannot be taken (designer)
  bool tripleAds = false;                           // this showing offers the triple payout
  int temp = 0;                                     // what each of the first five coins adds
  int tempTotalCoin = 0;                            // the balance the sixth coin sets

  /// Called by the switch to the win screen, before it is shown: the labels and the offer.
  void EnableUI();
  /// An offer: the video, then the multiplied payout (or, when it fails to show, the plain one).
  void WatchAds();
  /// The plain payout, and the hand-over a second of real time later.
  void Continue();
  /// True when every house of the collection is built.
  bool isFullSkin() const;

  void onStart() override;
  void onEnable() override;

 private:
  void GetMoneyAnimation();
  void Exit();
  CoinFly fly_;
};
