#include "game/ui/UIShop.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/random.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "engine/ui/ui_fields.h"
#include "game/av/AudioManager.h"
#include "game/core/PreLoader.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/ui/SkinButton.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIShop, backHome, money, price, buySkin, soldOut, notEnoughMoney, purchasing, changeBtn, toggleGroup, skin,
            skinSpr, selectedLockedSkin, skinAnim, getCoin, coinObj, skinName, names)

namespace {
// Skin numbers are cast to size_t before they index an array, so a negative one has to be stopped
// first: -1 would turn into a huge index. The valid numbers are 0 to 5.
bool InRange(int skinID) { return skinID >= 0 && skinID < UIShop::SKINS; }
std::string Coins(int amount) { return "<sprite=14> " + std::to_string(amount); }
void SetActive(const ax::Ref<ax::GameObject>& object, bool on) {
  if (ax::GameObject* g = object.get()) g->setActive(on);
}
// The roulette frame of a cell: its second child.
ax::GameObject* FrameOf(ax::GameObject* cell) {
  // The frame is found by its place among the children, not by name, so reordering a cell's
  // children changes what the roulette lights. A missing cell, or one with fewer than two
  // children, gives nullptr.
  ax::Transform* t = cell ? cell->transform() : nullptr;
  return t && t->childCount() > 1 ? t->child(1)->gameObject() : nullptr;
}
}  // namespace

ax::Task UIShop::Init() {
  skinTotal = 5;
  anim = getComponent<ax::Animator>();
  if (ax::Button* b = buySkin.get()) b->onClick.addListener([this] { BuySkin(); });
  if (ax::Button* b = changeBtn.get()) b->onClick.addListener([this] { ChangeButton(); });
  fly_.coins.assign(getCoin.begin(), getCoin.end());
  fly_.target = coinObj;
  fly_.balance = money;
  fly_.onLastCoin = [self = ax::Ref<UIShop>(this)] {
    if (UIShop* s = self.get()) {
      UIManager::Instance()->RaycastTarget(false);
      s->EnableUI();
    }
  };
  auto gm = GameManager::Instance();
  lockedSkin.clear();
  lockedSkinButton.clear();
  for (int i = 0; i < SKINS; ++i) {
    ax::GameObject* cell = skin[static_cast<size_t>(i)].get();
    skinImg[static_cast<size_t>(i)] = PreLoader::Get<ax::ImageView>(cell);
    skinBtn[static_cast<size_t>(i)] = PreLoader::Get<ax::Toggle>(cell);
    skinButton[static_cast<size_t>(i)] = PreLoader::Get<SkinButton>(cell);
    SkinButton* button = skinButton[static_cast<size_t>(i)].get();
    if (button) button->skinID = i;
    co_await ax::NextFixedStep{};
    ax::Toggle* equip = button ? button->selectedSkinToggle.get() : nullptr;
    ax::GameObject* frame = FrameOf(cell);
    if (gm && gm->skinBought[static_cast<size_t>(i)]) {
      ShowCell(i, 0);
      if (equip) equip->setInteractable(true);
      if (button) SetActive(button->locked, false);
      if (frame) frame->setActive(false);  // the frame is the look of a locked cell only
    } else {
      ShowCell(i, 2);
      if (frame) lockedSkin.push_back(frame->getComponent<ax::ImageView>());
      lockedSkinButton.push_back(button);
      if (equip) equip->setInteractable(false);
    }
    if (ax::Toggle* t = skinBtn[static_cast<size_t>(i)].get()) t->setGroup(toggleGroup.get());
  }
  for (int k = 0; k < SKINS; ++k)
    if (ax::Toggle* t = skinBtn[static_cast<size_t>(k)].get())
      t->onValueChanged.addListener([this, k](bool act) { ChangeSkin(act, k); });
  if (ax::Button* b = backHome.get()) b->onClick.addListener([this] { Home(); });
  if (!gm) co_return;
  int used = gm->SkinUsed();
  if (InRange(used)) {
    if (ax::Toggle* t = skinBtn[static_cast<size_t>(used)].get()) t->setIsOn(true);
    ShowCell(used, 1);
  }
  ShowName(used);
  if (ax::Label* l = price.get()) l->setText(Coins(Price(gm->TotalSkin())));
  if (SoldOut()) {
    SetActive(soldOut, true);
    if (ax::Button* b = buySkin.get()) b->setInteractable(false);
  }
}

bool UIShop::SoldOut() const {
  // Flags that own every skin, whatever the count says, leave nothing to sell either.
  auto gm = GameManager::Instance();
  return (gm && gm->TotalSkin() >= skinTotal) || lockedSkin.empty();
}

// Only skinID is checked; look indexes skinSpr directly and has to be 0, 1 or 2.
void UIShop::ShowCell(int skinID, int look) {
  if (!InRange(skinID)) return;
  if (ax::ImageView* img = skinImg[static_cast<size_t>(skinID)].get())
    img->setSprite(skinSpr[static_cast<size_t>(look)]);
}

void UIShop::ShowName(int skinID) {
  if (ax::Label* l = skinName.get(); l && InRange(skinID)) l->setText(names[static_cast<size_t>(skinID)]);
}

void UIShop::onEnable() {
  if (ax::Animator* a = anim.get()) a->play("Open");
  auto gm = GameManager::Instance();
  if (ax::Camera* c = gm ? gm->skinPreviewCamera.get() : nullptr) c->setEnabled(true);
}

void UIShop::onDisable() {
  auto gm = GameManager::Instance();
  if (ax::Camera* c = gm ? gm->skinPreviewCamera.get() : nullptr) c->setEnabled(false);
}

void UIShop::EnableUI() {
  auto gm = GameManager::Instance();
  if (!gm) return;
  if (ax::Label* l = money.get()) l->setText(std::to_string(gm->Money()));
  UpdatePrice();
  SetActiveParticle();
  if (ax::Button* b = changeBtn.get()) b->setInteractable(AdsManager::Instance()->IsRewardedVideoReady());
}

void UIShop::ChangeButton() {
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  ax::Ref<UIShop> self(this);
  // Granted: owed in the store at that instant (before the success runs, maybe a frame later), so
  // a quit or a kill before the last coin still pays it all; once.
  auto owed = std::make_shared<bool>(false);
  auto owe = [owed] {
    auto gm = GameManager::Instance();
    if (*owed || !gm) return;
    *owed = true;
    gm->OwePayout(GIFT);
  };
  AdsManager::Instance()->ShowRewardedVideo(
      [self, owe] {
        UIShop* s = self.get();
        auto gm = GameManager::Instance();
        if (!s || !gm) return;
        owe();
        s->temp = GIFT / CoinFly::kCoins;  // 416 five times, then the last 420
        s->tempTotalCoin = ax::addSaturated(gm->Money(), GIFT);
        s->GetMoneyAnimation();
      },
      [self] {
        if (UIShop* s = self.get()) s->EnableUI();
      },
      owe);
}

void UIShop::GetMoneyAnimation() { fly_.Fly(temp, GIFT); }

void UIShop::UpdatePrice() {
  auto gm = GameManager::Instance();
  if (!gm) return;
  int cost = Price(gm->TotalSkin());
  if (ax::Label* l = price.get()) l->setText(Coins(cost));
  SetActive(notEnoughMoney, false);
  if (gm->Money() < cost && !SoldOut()) SetActive(notEnoughMoney, true);
}

void UIShop::SetActiveParticle() {
  for (const auto& b : skinButton)
    if (SkinButton* button = b.get()) SetActive(button->particle, false);
}

void UIShop::Home() {
  ax::Haptics::pulse(25);
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  UIManager::Instance()->UIState(UISTATE::MENU, 0.35f);
  if (ax::Animator* a = anim.get()) a->play("Close");
}

void UIShop::ChangeSkin(bool act, int skinID) {
  if (!InRange(skinID)) return;
  if (!act) {
    // Switched off by the group, when another cell was switched on.
    ax::Toggle* t = skinBtn[static_cast<size_t>(skinID)].get();
    ShowCell(skinID, t && !t->interactable ? 2 : 0);
    return;
  }
  if (gameObject()->activeInHierarchy()) {
    AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
    ax::Haptics::pulse(25);
  }
  auto gm = GameManager::Instance();
  if (!gm) return;
  tempID = skinID;
  ShowCell(gm->SkinUsed(), 0);
  if (!wearingPurchase_) gm->SetSkinUsed(tempID);  // a purchase stores it with the rest of its write
  ShowCell(skinID, 1);
  ShowName(skinID);
  if (LevelController* lc = gm->LevelController()) lc->ChangeCharacter(skinID);
}

void UIShop::BuySkin() {
  auto gm = GameManager::Instance();
  if (!gm || Purchasing()) return;
  const int n = gm->TotalSkin();
  const int cost = Price(n);
  // Short of the price: the press is ignored without a sound.
  if (gm->Money() < cost || SoldOut()) return;
  if (ax::Label* l = price.get()) l->setText(Coins(cost));
  // The balance after the purchase shows at once; the coins are taken at the unlock.
  if (ax::Label* l = money.get()) l->setText(std::to_string(gm->Money() - cost));
  UIManager::Instance()->RaycastTarget(true);
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  int steps = ax::Random::range(13, 20);
  int length = n < skinTotal - 1 ? steps : 1;  // the last skin is unlocked without a roulette
  purchase_ = startTask(_BuySkin(length, n));
}

void UIShop::SetAnimators(bool on) {
  for (const auto& a : skinAnim)
    if (ax::Animator* animator = a.get()) animator->setEnabled(on);
}

void UIShop::ShowChecks(bool on) {
  // The check is each toggle's own mark of being on; the roulette takes them all away for a while.
  for (const auto& t : skinBtn)
    if (ax::Toggle* toggle = t.get())
      if (ax::Graphic* mark = toggle->graphic.get()) mark->setEnabled(on && toggle->isOn);
}

// A position past the end of the list is ignored.
void UIShop::SetFrame(size_t position, bool lit) {
  if (position >= lockedSkin.size()) return;
  if (ax::ImageView* frame = lockedSkin[position].get()) frame->setSprite(lit ? selectedLockedSkin : skinSpr[2]);
}

// The parameter rand counts the steps left, and the wait is one second divided by it, so the
// highlight slows down. Starting at 13, the waits are 1/12, 1/11 and so on to 1/2 and 1, then one
// more second on the final cell: about 4.1 seconds in all.
ax::Task UIShop::_BuySkin(int rand, int n) {
  size_t current = 0;
  // No cell is marked as equipped while the roulette runs.
  for (int i = 0; i < SKINS; ++i)
    if (ax::Toggle* t = skinBtn[static_cast<size_t>(i)].get(); t && t->interactable) ShowCell(i, 0);
  ShowChecks(false);
  if (ax::Button* b = buySkin.get()) b->setInteractable(false);
  tempRnd = -1;
  SetActive(purchasing, true);
  UIManager::Instance()->RaycastTarget(true);
  while (rand >= 1) {
    SetAnimators(false);
    int count = static_cast<int>(lockedSkin.size());
    // Positions count locked cells, not skins. The cap for the last step matters when the flags
    // own more skins than the count says: with n at 0 and two cells left, place 2 becomes 1.
    int p = ax::Random::range(0, count);
    // The last step lands where the purchase count says, on a cell that is still locked.
    if (rand == 1 && n >= 0 && n <= 4) p = std::min(FINAL_POSITION[n], count - 1);
    // The sound marks a move, so drawing the same cell twice in a row is silent. Starting tempRnd
    // at -1 makes the first step count as a move.
    if (p != tempRnd) AudioManager::Instance()->PlaySFX(SFX::RANDOM);
    // The old frame goes dark before the new one is lit. The other way round, a cell drawn twice
    // in a row would end up dark.
    SetFrame(current, false);
    tempRnd = p;
    current = static_cast<size_t>(p);
    SetFrame(current, true);
    rand -= 1;
    if (rand == 0) co_await ax::WaitSeconds{1.0f};
    else co_await ax::WaitSeconds{1.0f / static_cast<float>(rand)};
  }
  Unlock(current, n);
}

void UIShop::Unlock(size_t position, int n) {
  auto gm = GameManager::Instance();
  if (!gm || position >= lockedSkinButton.size()) return;
  SkinButton* c = lockedSkinButton[position].get();
  if (!c) return;
  // 1. - 2. The cell bursts open.
  if (ax::Animator* own = c->getComponent<ax::Animator>()) own->setEnabled(false);
  SetActive(c->particle, true);
  ax::Ref<UIShop> self(this);
  ax::tween::punchScale(c->transform(), {0.2f, 0.2f, 0.2f}, 0.2f, 10, 1).onComplete([self] {
    if (UIShop* s = self.get()) s->SetAnimators(true);
  });
  // 3.
  SetFrame(position, false);
  if (ax::GameObject* frame = FrameOf(c->gameObject())) frame->setActive(false);
  ax::Toggle* equip = c->selectedSkinToggle.get();
  if (equip) equip->setInteractable(true);
  SetActive(c->locked, false);
  // 4.
  UIManager::Instance()->RaycastTarget(false);
  // 5. Equipped through its own toggle, so the group moves the mark off the one worn before; the
  // purchase stores the skin it wears with the rest.
  ShowCell(gm->SkinUsed(), 0);
  wearingPurchase_ = true;
  if (equip && !equip->isOn) equip->setIsOn(true);
  else ChangeSkin(true, c->skinID);
  wearingPurchase_ = false;
  ShowChecks(true);
  // 6.
  const int skinID = c->skinID;
  lockedSkin.erase(lockedSkin.begin() + static_cast<std::ptrdiff_t>(position));
  lockedSkinButton.erase(lockedSkinButton.begin() + static_cast<std::ptrdiff_t>(position));
  // 7. The skin, the coins, the count and the skin worn reach the store in one write.
  gm->UnlockSkin(skinID, Price(n), n + 1);
  // 8.
  if (ax::Button* b = buySkin.get()) b->setInteractable(true);
  AudioManager::Instance()->PlaySFX(SFX::GETSKIN);
  UpdatePrice();
  if (ax::Label* l = money.get()) l->setText(std::to_string(gm->Money()));
  // 9.
  if (SoldOut()) {
    SetActive(soldOut, true);
    if (ax::Button* b = buySkin.get()) b->setInteractable(false);
  }
  // 10.
  ax::Haptics::pulse(100);
  SetActive(purchasing, false);
  UIManager::Instance()->RaycastTarget(false);
}
