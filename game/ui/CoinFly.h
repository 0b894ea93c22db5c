#pragma once
// The coin fly that pays coins into the balance on the win, lose and shop screens: six coin
// images scatter from where they rest, fly to the coin icon by the balance one after another, and
// each one credits its share as it lands, through GameManager::CreditPayout. A payout is owed in
// the store until its coins land, so a kill at any moment neither pays twice nor loses coins.
// The first five landings credit the share, the sixth the rest of the total, so the balance ends
// exactly on what the screen computed whatever the remainder of the division by six.
//
// Timeline of Fly(), in scaled time: every coin scatters by a random step over 0.2 s, then, after
// 0.3 s, flies to the target over 0.3 + 0.1 i s, so they land at 0.6, 0.7, ... 1.1 s in order. A
// landing plays the coin sound and a 25 ms pulse, hides its coin and shows the new balance. The
// flights go on while their screen is hidden (the next screen may take over before the last coin
// lands), and each flight counts its own landings.
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"

class CoinFly {
 public:
  static constexpr int kCoins = 6;

  std::vector<ax::Ref<ax::RectTransform>> coins;  // six coin images, hidden at rest
  ax::Ref<ax::GameObject> target;                 // where they land: the coin icon by the balance
  ax::Ref<ax::Label> balance;                     // shows Money after every landing
  std::function<void()> onLastCoin;               // runs after the sixth landing's credit

  /// Raises the input blocker (the next completed screen switch lowers it) and flies the coins:
  /// each of the first five landings credits share, the sixth total - 5 * share.
  void Fly(int share, int total);
  /// Landings still to come, over every flight under way.
  int Pending() const { return *pending_; }

 private:
  std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};
