/*
 * Builds and animates a full-screen ad card out of ordinary UI objects. A setter stores the texts,
 * colours and picture names in one content object shared by all cards, and build reads it to
 * create the element tree, keeping handles to the parts that move or change. From then on the
 * caller passes update a clock in seconds, and poses are computed from that clock rather than
 * accumulated. Presses leave through the two callbacks given to build. Destroying hides the tree
 * at once and empties the root handle, which turns update into a no-op.
 */
#include "engine/ui/ad_card.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_init.h"

namespace ax {

// Hands Ads a factory, so each call of the maker yields a new, still unbuilt card.
void registerAdCard() {
  Ads::setCardMaker([] { return std::make_unique<AdCard>(); });
}

namespace {

constexpr float kPi = 3.14159265f;

// The content is a function-local static, constructed on first use, so it can be set or read at
// any time, even before a card exists.
AdCardContent& shownContent() {
  static AdCardContent content;
  return content;
}

// Builds the card's elements; remembers whether a picture was missing, to say so once.
struct Builder {
  // Both references are borrowed, so a Builder must not outlive the build call that made it.
  World& world;
  const AdCardContent& content;
  bool missing = false;
  std::string why;

  // On an axis where the anchors coincide, size is the element's own size. Where they differ, it
  // is added to the span between them: width 500 on anchors 0 to 1 reaches 250 units past each
  // side of the parent, and -40 leaves a margin of 20 on each side.
  GameObject* element(const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 at, Vec2 size,
                      Vec2 pivot = {0.5f, 0.5f}) {
    GameObject* go = world.createObject(name);
    go->transform()->setParent(parent, false);
    auto* r = go->addComponent<RectTransform>();
    r->setAnchors(anchorMin, anchorMax);
    r->setPivot(pivot);
    r->setSizeDelta(size);
    r->setAnchoredPosition(at);
    return go;
  }
  // Pins the element to a single anchor point, so it keeps its size whatever the parent's size.
  GameObject* at(const std::string& name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    return element(name, parent, anchor, anchor, pos, size);
  }
  // A picture of the atlas in a tint; plain is what shows when the picture is missing.
  ImageView* image(GameObject* go, const std::string& sprite, Color tint, Color plain, bool sliced = false,
                   bool touches = false) {
    auto* img = go->addComponent<ImageView>();
    img->color = tint;
    img->raycastTarget = touches;
    // An empty name asks for no picture: the tint stays, nothing counts as missing, and the sliced
    // flag is not applied.
    if (sprite.empty()) return img;
    std::string err;
    img->sprite = Sprite::fromPath(content.atlas + sprite, err);
    if (!img->sprite) {
      img->color = plain;
      // Only the first failure's reason is kept, so this test has to come before the flag is set.
      if (!missing) why = err;
      missing = true;
    }
    if (sliced) img->imageType = ImageType::Sliced;
    return img;
  }
  // A picture in its own colours.
  ImageView* picture(GameObject* go, const AdCardContent::Picture& p) {
    return image(go, p.sprite, Color::white(), p.plain);
  }
  Label* label(GameObject* go, const std::string& text, float size, Color color, bool outlined) {
    auto* l = go->addComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->color = color;
    l->wrap = false;
    l->raycastTarget = false;
    if (outlined) {
      l->effect = TextEffect::Outline;
      l->effectColor = content.outline;
      l->effectDistance = {4, 4};
    }
    return l;
  }
  Button* button(GameObject* go, std::function<void()> onClick) {
    auto* b = go->addComponent<Button>();
    // The button takes the object's existing ImageView as its target graphic, so image() must be
    // called on the object before button().
    b->targetGraphic = go->getComponent<ImageView>();
    b->onClick.addListener(std::move(onClick));
    return b;
  }
};

// Sine of the clock, from -1 to 1. The phase is in turns, not radians, so 0.25 starts a quarter
// period ahead. With period 1.8, clock 0.45 gives sin(pi/2) = 1.
float wave(double clock, double period, double phase = 0) {
  return float(std::sin(2 * kPi * (clock / period + phase)));
}

}  // namespace

// Takes effect at the next build; a card already built is not rebuilt.
void AdCard::setContent(AdCardContent content) { shownContent() = std::move(content); }

const AdCardContent& AdCard::content() { return shownContent(); }

// Without a current world this only removes the previous card: root_ stays empty and the callbacks
// are dropped. Run update after building, since it fills in the countdown and chooses between the
// close button and the countdown.
void AdCard::build(Kind kind, std::function<void()> onClose, std::function<void()> onAction) {
  destroy();
  World* world = World::current();
  if (!world) return;
  kind_ = kind;
  const AdCardContent& c = shownContent();
  Builder b{*world, c};
  GameObject* root = world->createObject("AdCanvas");
  root->addComponent<Canvas>()->sortingOrder = kSortingOrder;
  root_ = root;
  // Everything under one element, so scripts and tests find its parts as "Ad/Close".
  Transform* r = b.element("Ad", root->transform(), {0, 0}, {1, 1}, {}, {})->transform();
  const Vec2 mid{0.5f, 0.5f};
  // The scene stands on the meadows along the bottom; a taller screen has more sky above it.
  const Vec2 ground{0.5f, 0};

  // The sky takes every touch: nothing under the ad can be pressed.
  b.image(b.element("Back", r, {0, 0}, {1, 1}, {}, {}), c.sky.sprite, Color::white(), c.sky.plain, false, true);
  // Clouds drift across the sky.
  const struct { float x, y, w; } clouds[3] = {{-330, -620, 330}, {300, -760, 260}, {-60, -930, 200}};
  for (int i = 0; i < 3; ++i) {
    const float w = clouds[i].w;
    GameObject* cloud = b.at("Cloud" + std::to_string(i + 1), r, {0.5f, 1}, {clouds[i].x, clouds[i].y}, {w, w * 0.5f});
    // Three puffs on a flat base.
    const float puffs[3][3] = {{-0.27f, -0.04f, 0.46f}, {0.02f, 0.1f, 0.62f}, {0.3f, -0.06f, 0.42f}};
    // Offsets and sizes are fractions of the cloud's width: at 330 the first puff sits 89.1 left
    // of centre and is 151.8 across. The fallback colour is clear, so a missing disc leaves no
    // plain squares in the sky.
    for (const auto& p : puffs)
      b.image(b.at("Puff", cloud->transform(), mid, {p[0] * w, p[1] * w}, {p[2] * w, p[2] * w}), c.disc,
              Color(1, 1, 1, 0.92f), Color::clear());
    b.image(b.at("Base", cloud->transform(), mid, {0, -0.12f * w}, {0.95f * w, 0.2f * w}), c.rounded,
            Color(1, 1, 1, 0.92f), Color::clear(), true);
    clouds_[i] = cloud->transform();
    // The resting x is stored because update places the cloud relative to it on each call.
    cloudX_[i] = clouds[i].x;
  }
  GameObject* glow = b.at("Glow", r, ground, {0, 1080}, {1500, 1500});
  b.image(glow, c.glow.sprite, Color(1, 1, 1, 0.9f), c.glow.plain);
  glow_ = glow->transform();
  // Rolling meadows along the bottom; their rounded ends reach past the screen's edges.
  b.image(b.element("Hills", r, {0, 0}, {1, 0}, {0, 380}, {500, 560}), c.rounded, c.hills, c.hills, true);
  b.image(b.element("Meadow", r, {0, 0}, {1, 0}, {0, 230}, {300, 560}), c.rounded, c.meadow, c.meadow, true);

  GameObject* landmark = b.at("Landmark", r, ground, {90, 1000}, {680, 680});
  b.picture(landmark, c.landmark);
  landmark_ = landmark->transform();
  GameObject* hero = b.at("Hero", r, ground, {-290, 790}, {420, 420});
  b.picture(hero, c.hero);
  hero_ = hero->transform();
  // Must match the y given to the hero above, as the hops are measured from it.
  heroY_ = 790;
  b.picture(b.at("Prop", r, ground, {-60, 630}, {150, 150}), c.prop);
  const Vec2 pickupAt[3] = {{-230, 1290}, {330, 1340}, {380, 1100}};
  for (int i = 0; i < 3; ++i) {
    GameObject* pickup = b.at("Pickup" + std::to_string(i + 1), r, ground, pickupAt[i], {120, 120});
    b.picture(pickup, c.pickup);
    pickups_[i] = pickup->transform();
  }

  // The name, as the game's menu shows it, and what the game is about.
  GameObject* title = b.at("Title", r, {0.5f, 1}, {40, -270}, {860, 200});
  Label* name = b.label(title, c.title, 150, Color::white(), true);
  name->effectColor = c.titleOutline;
  name->effectDistance = {6, 6};
  b.picture(b.at("Icon", title->transform(), {0, 0.5f}, {10, 6}, {170, 170}), c.titleIcon);
  b.label(b.at("Tagline", r, {0.5f, 1}, {0, -420}, {1000, 90}), c.tagline, 62, Color::white(), true);

  // The store's line above the call to action: five stars, the rating, the price.
  GameObject* rating = b.at("Rating", r, {0.5f, 0}, {0, 470}, {760, 90});
  // Star centres run from 45 to 365 in steps of 80, so the last star ends at 403, just before the
  // score text, which starts at 0.55 * 760 = 418.
  for (int i = 0; i < 5; ++i)
    b.picture(b.at("Star" + std::to_string(i + 1), rating->transform(), {0, 0.5f}, {45 + 80 * float(i), 0}, {76, 76}),
              c.star);
  b.label(b.element("Score", rating->transform(), {0.55f, 0}, {1, 1}, {}, {}), c.rating, 58, Color::white(), true);
  GameObject* action = b.at("Action", r, {0.5f, 0}, {0, 290}, {720, 216});
  b.image(action, c.actionButton.sprite, Color::white(), c.actionButton.plain, true, true);
  b.button(action, std::move(onAction));
  b.picture(b.at("Icon", action->transform(), mid, {-205, 8}, {110, 110}), c.actionIcon);
  b.label(b.element("Caption", action->transform(), {0.25f, 0}, {1, 1}, {0, 8}, {-40, -30}), c.action, 76,
          Color::white(), true);
  action_ = action->transform();

  // The "Ad" marker, top left; the close button (or its countdown), top right.
  GameObject* marker = b.element("Marker", r, {0, 1}, {0, 1}, {40, -40}, {130, 78}, {0, 1});
  b.image(marker, c.rounded, c.accent, c.accent, true);
  b.label(b.element("Text", marker->transform(), {0, 0}, {1, 1}, {0, 2}, {}), "Ad", 50, c.ink, false);
  GameObject* close = b.at("Close", r, {1, 1}, {-110, -110}, {132, 132});
  b.image(close, c.disc, c.shade, c.shade, false, true);
  b.button(close, std::move(onClose));
  b.picture(b.at("Icon", close->transform(), mid, {0, 0}, {76, 76}), c.closeIcon);
  close_ = close;
  closeButton_ = close->transform();
  // Shares the close button's place and size; update shows one or the other. Its image takes no
  // touches.
  GameObject* countdown = b.at("Countdown", r, {1, 1}, {-110, -110}, {132, 132});
  b.image(countdown, c.disc, c.shade, c.shade);
  countdownText_ =
      b.label(b.element("Number", countdown->transform(), {0, 0}, {1, 1}, {0, 2}, {}), "", 66, Color::white(), false);
  countdown_ = countdown;

  // The timer and the progress bar exist for this kind only, which is why update returns early for
  // other kinds.
  if (kind == Kind::RewardedVideo) {
    GameObject* timer = b.at("Timer", r, {0.5f, 1}, {0, -110}, {600, 104});
    b.image(timer, c.rounded, c.shade, c.shade, true);
    timerText_ =
        b.label(b.element("Text", timer->transform(), {0, 0}, {1, 1}, {0, 2}, {-30, 0}), "", 54, Color::white(), false);
    GameObject* bar = b.element("Progress", r, {0, 0}, {1, 0}, {0, 14}, {-40, 28}, {0.5f, 0});
    b.image(bar, c.rounded, c.shade, c.shade, true);
    progress_ = b.image(b.element("Fill", bar->transform(), {0, 0}, {1, 1}, {}, {}), "", c.accent, {});
    progress_->imageType = ImageType::Filled;
    progress_->fillMethod = FillMethod::Horizontal;
    progress_->fillOrigin = FillOrigin::Left;
    progress_->fillAmount = 0;
  }
  if (b.missing) log::warning("ads: the ad card is drawn without its pictures (" + b.why + ")");
}

void AdCard::update(double clock, double length, bool closeShown, bool ended) {
  if (!root_) return;
  // 18 degrees a second is a full turn in 20 seconds. The wrap is done in double before narrowing
  // to float, so a long-running clock loses no precision: clock 25 gives 450, wrapped to 90.
  if (Transform* t = glow_.get()) t->setLocalEulerAngles({0, 0, float(std::fmod(clock * 18.0, 360.0))});
  if (Transform* t = landmark_.get()) {
    float s = 1 + 0.025f * wave(clock, 1.8);
    t->setLocalScale({s, s, 1});
  }
  if (Transform* t = hero_.get()) {
    // The hero hops along, leaning into it.
    if (auto* rt = t->gameObject()->getComponent<RectTransform>())
      rt->setAnchoredPosition({rt->anchoredPosition.x, heroY_ + 26 * std::fabs(wave(clock, 0.9))});
    t->setLocalEulerAngles({0, 0, 4 * wave(clock, 0.9, 0.25)});
  }
  for (int i = 0; i < 3; ++i)
    if (Transform* t = pickups_[i].get()) t->setLocalEulerAngles({0, 0, 10 * wave(clock, 1.4, 0.3 * i)});
  // Periods of 9, 12 and 15 seconds with staggered phases keep the clouds out of step. Each strays
  // at most 40 units from its stored x, and its y is left alone.
  for (int i = 0; i < 3; ++i)
    if (Transform* t = clouds_[i].get())
      if (auto* rt = t->gameObject()->getComponent<RectTransform>())
        rt->setAnchoredPosition({cloudX_[i] + 40 * wave(clock, 9 + 3 * i, 0.2 * i), rt->anchoredPosition.y});
  if (Transform* t = action_.get()) {
    float s = 1 + 0.045f * wave(clock, 1.1);
    t->setLocalScale({s, s, 1});
  }
  if (GameObject* c = close_.get()) c->setActive(closeShown);
  if (GameObject* c = countdown_.get()) c->setActive(!closeShown);
  // Rounded up, so 1.8 seconds left reads 2 and 0 appears only once the length is reached; the
  // clamp stops a clock past the length from going negative.
  if (Label* l = countdownText_.get()) l->setText(std::to_string(int(std::ceil(std::max(0.0, length - clock)))));
  if (Transform* t = closeButton_.get()) {
    // An ended video's close button calls for the press that collects the reward.
    float s = ended ? 1 + 0.08f * wave(clock, 0.8) : 1;
    t->setLocalScale({s, s, 1});
  }
  if (kind_ != Kind::RewardedVideo) return;
  if (Label* l = timerText_.get()) {
    int left = int(std::ceil(std::max(0.0, length - clock)));
    l->setText(ended ? "Reward earned!" : "Reward in " + std::to_string(left) + " s");
  }
  // The fill stops at 1 when the clock passes the length, and a length of 0 gives an empty bar
  // instead of a division by zero. Clock 7.5 of 30 fills a quarter.
  if (ImageView* p = progress_.get()) p->setFillAmount(length > 0 ? float(std::min(1.0, clock / length)) : 0);
}

// The world frees objects only at the end of the frame, so the root is deactivated first to take
// the card off at once. Calling this with no card built does nothing, which lets build call it
// unconditionally.
void AdCard::destroy() {
  if (GameObject* r = root_.get()) {
    r->setActive(false);
    if (World* w = World::current()) w->destroy(r);
  }
  root_ = {};
}

}  // namespace ax
