/*
 * Keeps the cells, the name line and the preview model in step with the toggle that is on, and
 * slides the page containers sideways. onStart wires the inputs; onEnable refreshes cells, name
 * and preview from the manager's flags at each showing, and onDisable turns the preview camera off
 * again. Selection changes arrive through ChangeHouse. Arrows and swipes both end in Next or Prev,
 * which share page and canClick: a slide locks them out, and page moves only when the slide is
 * over.
 */
#include "game/ui/UIHouseView.h"

#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_fields.h"
#include "engine/ui/ui_tween.h"
#include "game/av/AudioManager.h"
#include "game/gameplay/SkinPreview.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIHouseView, next, prev, close, houseToggle, houseImg, houseLockedImg, gridSpr, pages, pagesSpr,
            containerSkin, swipe, houseName, houseStatus, names)
AX_OPERATIONS(UIHouseView, Next, Prev)

namespace {
bool Built(int id) {
  auto gm = GameManager::Instance();
  return gm && id >= 0 && id < PrefStoreExt::HOUSE_COUNT && gm->houseCollected[static_cast<size_t>(id)];
}
}  // namespace

void UIHouseView::onStart() {
  // First showing: the cells, the arrows, the close button and the swipe.
  for (int id = 0; id < HOUSES; ++id) InitToggle(id);
  if (ax::Button* b = next.get()) b->onClick.addListener([this] { Next(false); });
  if (ax::Button* b = prev.get()) b->onClick.addListener([this] { Prev(false); });
  if (ax::Button* b = close.get()) b->onClick.addListener([this] { Close(); });
  if (ax::DragEvents* d = swipe.get()) d->onEnd = [this](const ax::PointerEventData& e) { Swipe(e); };
}

void UIHouseView::InitToggle(int id) {
  // id is captured by value, so each listener keeps its own cell; it hears the toggle going off as
  // well as on.
  if (ax::Toggle* t = houseToggle[static_cast<size_t>(id)].get())
    t->onValueChanged.addListener([this, id](bool act) { ChangeHouse(act, id); });
}

void UIHouseView::onEnable() {
  if (!anim) anim = getComponent<ax::Animator>();
  if (ax::Animator* a = anim.get()) a->play("Open");
  // The cells as the flags say now (a house may have been built since the last showing), and the
  // selected house shown again in the preview, which gives its model the look it has now.
  int selected = Selected();
  for (int id = 0; id < HOUSES; ++id) ShowCell(id, id == selected);
  ShowName(selected);
  auto gm = GameManager::Instance();
  if (!gm) return;
  if (SkinPreview* preview = gm->skinPreviewHouse.get()) preview->SetHouse(selected);
  if (ax::Camera* c = gm->housePreviewCamera.get()) c->setEnabled(true);
}

void UIHouseView::onDisable() {
  auto gm = GameManager::Instance();
  if (ax::Camera* c = gm ? gm->housePreviewCamera.get() : nullptr) c->setEnabled(false);
}

// The lowest id wins if several are on; the fallback 0 is a real house, so the result can index
// the arrays unchecked.
int UIHouseView::Selected() const {
  for (int id = 0; id < HOUSES; ++id)
    if (ax::Toggle* t = houseToggle[static_cast<size_t>(id)].get(); t && t->isOn) return id;
  return 0;
}

void UIHouseView::Feedback() {
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
}

void UIHouseView::ShowCell(int id, bool selected) {
  // For a selected house 4, built puts sprite 1 on its houseImg, unbuilt puts sprite 3 on its
  // houseLockedImg.
  if (Built(id)) {
    if (ax::ImageView* img = houseImg[static_cast<size_t>(id)].get()) img->setSprite(gridSpr[selected ? 1 : 0]);
  } else if (ax::ImageView* img = houseLockedImg[static_cast<size_t>(id)].get()) {
    img->setSprite(gridSpr[selected ? 3 : 2]);
  }
}

void UIHouseView::ShowName(int id) {
  if (ax::Label* l = houseName.get()) l->setText(names[static_cast<size_t>(id)]);
  if (ax::Label* l = houseStatus.get()) l->setText(Built(id) ? "Built" : "Not built yet");
}

void UIHouseView::ChangeHouse(bool act, int skinID) {
  // The cell losing the selection only drops its selected look; the name and the preview are left
  // to the cell that gains it.
  if (!act) {
    ShowCell(skinID, false);
    return;
  }
  if (gameObject()->activeInHierarchy()) Feedback();
  ShowCell(skinID, true);
  ShowName(skinID);
  auto gm = GameManager::Instance();
  if (SkinPreview* preview = gm ? gm->skinPreviewHouse.get() : nullptr) preview->SetHouse(skinID);
}

void UIHouseView::Next(bool isSwipe) {
  if (!isSwipe) Feedback();  // also when the press is then ignored
  if (!canClick || page >= PAGES - 1) return;
  // Refuses a second turn until done runs: page holds its old value during the slide, so another
  // press would start from the wrong page.
  canClick = false;
  // page is still the one being left: from 0 to 1 the arrow stays, from 1 to 2, the last, it goes.
  if (ax::Button* b = next.get()) b->gameObject()->setActive(page <= 0);
  if (ax::Button* b = prev.get()) b->gameObject()->setActive(true);
  if (ax::RectTransform* in = containerSkin[static_cast<size_t>(page + 1)].get())
    ax::tween::anchorPos(in, {0, 0}, 0.5f);
  if (ax::ImageView* d = pages[static_cast<size_t>(page + 1)].get()) d->setSprite(pagesSpr[1]);
  if (ax::ImageView* d = pages[static_cast<size_t>(page)].get()) d->setSprite(pagesSpr[0]);
  ax::RectTransform* out = containerSkin[static_cast<size_t>(page)].get();
  ax::Ref<UIHouseView> self(this);
  // Normally runs half a second later, perhaps after the view or the container is gone, so each is
  // looked up again through its ref.
  auto done = [self, keep = ax::Ref<ax::RectTransform>(out)] {
    if (ax::RectTransform* r = keep.get()) {
      r->setOffsetMin({-PAGE_WIDTH, 0});
      r->setOffsetMax({-PAGE_WIDTH, 0});
    }
    if (UIHouseView* v = self.get()) {
      v->canClick = true;
      v->page += 1;
    }
  };
  // Without a container there is no tween to call done, and canClick would stay false.
  if (out) ax::tween::anchorPos(out, {-PAGE_WIDTH, 0}, 0.5f).onComplete(done);
  else done();
}

void UIHouseView::Prev(bool isSwipe) {
  if (!isSwipe) Feedback();
  if (!canClick || page <= 0) return;
  canClick = false;
  if (ax::Button* b = next.get()) b->gameObject()->setActive(page < PAGES);
  // Again judged by the page being left: from 2 to 1 the arrow stays, from 1 to 0 it goes.
  if (ax::Button* b = prev.get()) b->gameObject()->setActive(page > 1);
  if (ax::ImageView* d = pages[static_cast<size_t>(page - 1)].get()) d->setSprite(pagesSpr[1]);
  if (ax::ImageView* d = pages[static_cast<size_t>(page)].get()) d->setSprite(pagesSpr[0]);
  if (ax::RectTransform* in = containerSkin[static_cast<size_t>(page - 1)].get())
    ax::tween::anchorPos(in, {0, 0}, 0.5f);
  ax::RectTransform* out = containerSkin[static_cast<size_t>(page)].get();
  ax::Ref<UIHouseView> self(this);
  auto done = [self, keep = ax::Ref<ax::RectTransform>(out)] {
    // Parks the old page one width to the right, so that a later Next slides it in from there.
    if (ax::RectTransform* r = keep.get()) {
      r->setOffsetMin({PAGE_WIDTH, 0});
      r->setOffsetMax({PAGE_WIDTH, 0});
    }
    if (UIHouseView* v = self.get()) {
      v->canClick = true;
      v->page -= 1;
    }
  };
  if (out) ax::tween::anchorPos(out, {PAGE_WIDTH, 0}, 0.5f).onComplete(done);
  else done();
}

// Travel between the two thresholds turns nothing: -120 goes forward, 120 goes back, -119 leaves
// the page where it is.
void UIHouseView::Swipe(const ax::PointerEventData& e) {
  // A finger drawn to the left brings the next page in from the right.
  if (e.totalDelta.x <= -SWIPE_DISTANCE) Next(true);
  else if (e.totalDelta.x >= SWIPE_DISTANCE) Prev(true);
}

void UIHouseView::Close() {
  Feedback();
  UIManager::Instance()->UIState(UISTATE::MENU, 0);
}
