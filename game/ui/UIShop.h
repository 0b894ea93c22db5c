#pragma once
// The skin shop: six skins in cells (skin 0 always owned), the equipped one turning in the
// preview above them. Buying never lets the player choose: the buy button runs a roulette in
// which a highlight jumps over the locked cells, slowing down, and the skin it stops on is
// unlocked, paid for and equipped. Owned skins are equipped by tapping their cells. The second
// button plays a rewarded video for 2500 coins, which fly to the balance: the gift is owed in the
// store from the moment the video grants it, and each landing coin credits its share.
//
// Prices: the n-th skin bought (n skins owned so far) costs 4000 + 2000 x n, and that is what
// the price label shows and what the not-enough-coins mark compares with.
//
// Nothing is stored before the unlock: leaving the app during the roulette loses nothing and
// buys nothing; the unlock's writes (the flag, the coins, the count, the equipped skin) reach the
// store in one flush. Flags that own more skins than the count says are shown as they are; the
// roulette only ever lands on a cell that is still locked.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "game/ui/CoinFly.h"

class SkinButton;

class UIShop : public ax::Component {
  AX_COMPONENT(UIShop)

 public:
  static constexpr int SKINS = 6;
  static constexpr int GIFT = 2500;  // coins for watching a video
  /// Where the last roulette step lands for n skins bought (0 to 4): the locked cell at that place
  /// of the list of locked cells, so the purchases unlock skins 3, 2, 4, 1 and 5 in turn.
  static constexpr int FINAL_POSITION[5] = {2, 1, 1, 0, 0};

  /// The coins the next skin costs when n are owned: computed in 64 bits and held between the
  /// first skin's price and the int range, whatever n a damaged save brings.
  static int Price(int n) {
    return static_cast<int>(std::clamp<int64_t>(4000 + 2000 * static_cast<int64_t>(n), 4000, INT32_MAX));
  }

  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Button> backHome;
  ax::Ref<ax::Label> money;
  ax::Ref<ax::Label> price;
  ax::Ref<ax::Button> buySkin;
  ax::Ref<ax::GameObject> soldOut;
  ax::Ref<ax::GameObject> notEnoughMoney;
  ax::Ref<ax::GameObject> purchasing;
  ax::Ref<ax::Button> changeBtn;
  ax::Ref<ax::ToggleGroup> toggleGroup;
  std::array<ax::Ref<ax::GameObject>, SKINS> skin;
  std::array<ax::Sprite, 3> skinSpr;  // 0: owned; 1: equipped; 2: locked (the roulette frame at rest)
  ax::Sprite selectedLockedSkin;      // the roulette's highlight
  std::vector<ax::Ref<ax::Animator>> skinAnim;
  std::array<ax::Ref<ax::RectTransform>, 6> getCoin;
  ax::Ref<ax::GameObject> coinObj;
  ax::Ref<ax::Label> skinName;  // the equipped skin's name under the preview
  std::array<std::string, SKINS> names;

  // Run time.
  int skinTotal = 5;
  std::array<ax::Ref<ax::ImageView>, SKINS> skinImg;
  std::array<ax::Ref<ax::Toggle>, SKINS> skinBtn;
  std::array<ax::Ref<SkinButton>, SKINS> skinButton;
  std::vector<ax::Ref<ax::ImageView>> lockedSkin;
  std::vector<ax::Ref<SkinButton>> lockedSkinButton;
  int tempID = 0;
  int tempRnd = -1;
  int temp = 0, tempTotalCoin = 0;

  /// Builds the cells once at boot, one a fixed step; the boot waits for it.
  ax::Task Init();
  /// Refreshes the shop on entry: the balance, the price, the video button.
  void EnableUI();
  /// The price of the next skin and whether the balance reaches it.
  void UpdatePrice();
  /// Hides every cell's unlock burst.
  void SetActiveParticle();
  /// Back to the main menu.
  void Home();
  /// True while a purchase runs (from the press to the end of the unlock).
  bool Purchasing() const { return purchase_.running(); }
  /// The video's coins still to land.
  int CoinsFlying() const { return fly_.Pending(); }

  void onEnable() override;
  void onDisable() override;

 private:
  void ChangeSkin(bool act, int skinID);
  void ChangeButton();
  void GetMoneyAnimation();
  void BuySkin();
  ax::Task _BuySkin(int rand, int n);
  void Unlock(size_t position, int n);
  bool SoldOut() const;
  void SetAnimators(bool on);
  void ShowName(int skinID);
  void SetFrame(size_t position, bool lit);
  void ShowChecks(bool on);
  void ShowCell(int skinID, int look);
  ax::TaskHandle purchase_;
  CoinFly fly_;
  bool wearingPurchase_ = false;  // the unlock is equipping the skin it stores itself
};
