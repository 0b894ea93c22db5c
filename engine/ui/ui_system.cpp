/*
 * Turns the tree of elements under each root canvas into window placements, clip rects, a hit list
 * and, at frame end, a draw list. frameBegin walks the tree without a builder and then routes the
 * pointer, so route tests against places laid out in the same frame; drawOverlay walks again with
 * a builder and submits the result. Both walks refill hits_ in draw order, and raycast reads it
 * from the back to find the top-most graphic. A single touch lives in touch_ from press to
 * release, with its widget and drag receiver held as Refs that are looked up again before use.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

namespace ax {

namespace {

Affine2 localAffine(const Transform* t) {
  return Affine2::fromMatrix(Mat4::trs(t->localPosition(), t->localRotation(), t->localScale()));
}

// The bounds of a rect of element space on the window.
Rect windowBounds(const Affine2& m, const Rect& r) {
  // All four corners are needed once the map rotates: a square from (-1,-1) to (1,1) turned 45
  // degrees puts its min and max corners both at x = 0, and only the other two show its width.
  Vec2 c[4] = {m.apply(r.min()), m.apply(r.max()), m.apply({r.x, r.y + r.height}), m.apply({r.x + r.width, r.y})};
  Vec2 lo = c[0], hi = c[0];
  for (Vec2 p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rects that don't meet give a size of zero, not a negative one: spans 0..10 and 20..30 give x0
  // = 20, x1 = 10 and width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Rounds outwards so partly covered edge pixels are kept: x = 10.4 with width 5.2 ends at 15.6 and
// becomes 10..16, width 6.
ScissorRect toScissor(const Rect& r) {
  int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
  int x1 = int(std::ceil(r.x + r.width)), y1 = int(std::ceil(r.y + r.height));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

UiSystem& UiSystem::of(World& world) {
  if (UiSystem* s = world.system<UiSystem>()) return *s;
  auto s = std::make_unique<UiSystem>();
  // Taken before the move below, which leaves s empty.
  UiSystem* raw = s.get();
  world.addSystem(std::move(s));
  return *raw;
}

// An exception from a widget's callback is logged and dropped here, so one failing element doesn't
// stop the rest of the walk or leave the touch half handled.
template <class F>
void UiSystem::safely(const char* what, Component* c, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error(std::string(what) + " of " + (c ? std::string(c->typeName()) + " on '" + c->name() + "'" : "?") +
               " failed: " + e.what());
  } catch (...) {
    log::error(std::string(what) + " failed");
  }
}

void UiSystem::canvasEnabled(Canvas* canvas) {
  // Erasing first keeps a canvas from being listed twice, and clears out Refs whose canvas is
  // gone. A canvas enabled again goes to the end, which matters for ties in canvases().
  std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return !c || c.get() == canvas; });
  canvases_.push_back(canvas);
}

void UiSystem::canvasDisabled(Canvas* canvas) {
  std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return !c || c.get() == canvas; });
}

std::vector<Canvas*> UiSystem::canvases() const {
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    // A canvas inside another is laid out as one of its elements.
    const Transform* p = c->transform()->parent();
    bool nested = false;
    // A nested canvas must be left out here, because visit already reaches it as a child and it
    // would otherwise be laid out and drawn twice.
    for (; p && !nested; p = p->parent()) nested = p->gameObject()->getComponent<Canvas>() != nullptr;
    if (!nested) out.push_back(c);
  }
  // Stable, so canvases with equal sortingOrder keep the order in which they were enabled.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

float UiSystem::scale() const {
  // Returns in the first round: the canvas with the lowest sortingOrder decides.
  for (Canvas* c : canvases()) return c->scaleFactor();
  return Canvas::scaleFor(Input::screenSize());
}

Vec2 UiSystem::centreOf(GameObject* element) {
  if (!element) return {};
  Transform* t = element->transform();
  Rect r;
  if (Canvas* c = element->getComponent<Canvas>()) r = c->rect();
  else if (RectTransform* rt = element->getComponent<RectTransform>()) r = rt->rect();
  Vec2 mid = r.center();
  Vec3 w = t->transformPoint({mid.x, mid.y, 0});
  return {w.x, w.y};
}

void UiSystem::walk(bool draw) {
  hits_.clear();
  // A layout-only walk leaves draw_ alone, so drawList() still gives the last built list, while
  // hits_ is rebuilt by both kinds of walk.
  if (draw) draw_.clear();
  UiMeshBuilder builder(draw_);
  Vec2 window = Input::screenSize();
  for (Canvas* canvas : canvases()) {
    canvas->fit(window, Input::safeInsets());
    State root;
    root.toWindow = Affine2::fromMatrix(canvas->transform()->localToWorld());
    root.rect = canvas->rect();
    // The root state already holds the canvas's full placement and rect; placed = true keeps visit
    // from applying its local transform a second time.
    visit(canvas->transform(), root, draw ? &builder : nullptr, true);
  }
}

// Handles one object and then its children, parents first, which gives the draw order. The state
// is copied, so alpha, clip and flags changed here reach the subtree but not siblings.
void UiSystem::visit(Transform* t, const State& parent, UiMeshBuilder* builder, bool placed) {
  GameObject* go = t->gameObject();
  State s = parent;
  // Sort the object's interface components out once.
  RectTransform* rt = nullptr;
  Graphic* graphics[4];
  int graphicCount = 0;
  Selectable* selectables[2];
  int selectableCount = 0;
  Mask* mask = nullptr;
  for (const auto& c : go->components()) {
    // The family check is what makes the static_cast to UiBehaviour valid; uiRole then picks the
    // cast to the concrete type.
    if (c->family() != Component::Family::Interface || !c->alive()) continue;
    auto* ui = static_cast<UiBehaviour*>(c.get());
    switch (ui->uiRole()) {
      case UiRole::Rect:
        rt = static_cast<RectTransform*>(ui);
        break;
      case UiRole::Canvas:
        break;
      case UiRole::Group: {
        auto* g = static_cast<CanvasGroup*>(ui);
        if (!g->enabled()) break;
        // Group settings only narrow on the way down: two nested groups at alpha 0.5 give 0.25,
        // and a child group can't turn touches back on under one that blocks them.
        s.alpha *= clamp01(g->alpha);
        s.interactable = s.interactable && g->interactable;
        s.raycasts = s.raycasts && g->blocksRaycasts;
        break;
      }
      case UiRole::Mask:
        if (ui->enabled()) mask = static_cast<Mask*>(ui);
        break;
      case UiRole::Graphic:
        // At most four enabled graphics and two enabled selectables per object take part, in
        // component order.
        if (ui->enabled() && graphicCount < 4) graphics[graphicCount++] = static_cast<Graphic*>(ui);
        break;
      case UiRole::Selectable:
        if (ui->enabled() && selectableCount < 2) selectables[selectableCount++] = static_cast<Selectable*>(ui);
        break;
      case UiRole::Other:
        break;
    }
  }
  if (!placed) {
    // An element: its rect from the parent's, then its placement on the window.
    if (rt) {
      rt->layoutIn(parent.rect);
      s.rect = rt->rect();
    } else {
      Vec3 p = t->localPosition();
      // Shifting by the local position cancels the element's own offset, so it covers its parent's
      // area: with a parent from x = -50 and p.x = 10 the rect starts at -60, which lands on -50
      // again (without rotation or scale).
      s.rect = {parent.rect.x - p.x, parent.rect.y - p.y, parent.rect.width, parent.rect.height};
    }
    // The parent's map stands on the left, so a point goes through the local placement first and
    // then on to the window.
    s.toWindow = parent.toWindow * localAffine(t);
  }
  // Widgets take their look before their children are laid out (a slider's fill is one of them).
  for (int i = 0; i < selectableCount; ++i) {
    Selectable* sel = selectables[i];
    // A group above that isn't interactable disables the widget through this argument; the
    // widget's own field is only read.
    sel->applyState(sel->pressed(), sel->interactable && s.interactable);
    sel->updateLook();
  }
  // Taken before this object's mask is added to the clip, so a mask cuts its children but not its
  // own graphics.
  const ScissorRect scissor = toScissor(s.clip);
  for (int i = 0; i < graphicCount; ++i) {
    Graphic* g = graphics[i];
    if (mask && !mask->showMaskGraphic) {
      // The mask's own picture only shapes the clip.
    } else if (builder) {
      // For example, colour alpha 0.8, tint alpha 0.5 and group alpha 0.5 give 0.2.
      UiPaint paint{g->color, g->tint(), clamp01(g->color.a) * clamp01(g->tint().a) * s.alpha};
      builder->place(s.toWindow, s.clipped ? &scissor : nullptr);
      safely("drawing", g, [&] { g->populate(*builder, s.rect, paint); });
    }
    // Recorded even when the graphic is a hidden mask picture or the walk doesn't draw, so both
    // still take touches.
    if (g->raycastTarget && s.raycasts) hits_.push_back({g, s.toWindow, s.rect, s.clipped, s.clip});
  }
  if (mask) {
    // The clip is an upright window rect, so a rotated mask cuts to its bounding box. Nested masks
    // intersect.
    Rect bounds = windowBounds(s.toWindow, s.rect);
    s.clip = s.clipped ? intersect(s.clip, bounds) : bounds;
    s.clipped = true;
  }
  const auto& kids = t->children();
  // Indexing with a fresh size each round holds no iterator over the list. activeSelf is enough,
  // as an inactive parent already ends the descent.
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->gameObject()->activeSelf()) visit(kids[i], s, builder, false);
}

void UiSystem::layout() { walk(false); }

const UiDrawList& UiSystem::buildDrawList() {
  walk(true);
  return draw_;
}

Graphic* UiSystem::raycast(Vec2 window) const {
  // The decrement inside the test lets the unsigned index reach 0 and stop, also for an empty
  // list.
  for (size_t i = hits_.size(); i-- > 0;) {
    const Hit& h = hits_[i];
    if (h.clipped && !h.clip.contains(window)) continue;
    Affine2 inv;
    // An element scaled to nothing has no inverse; it is passed over and the search goes on behind
    // it.
    if (!h.toWindow.invert(inv)) continue;
    if (h.graphic->hitTest(inv.apply(window), h.rect)) return h.graphic;
  }
  return nullptr;
}

std::vector<UiSystem::TouchTarget> UiSystem::touchTargets() const {
  std::vector<TouchTarget> out;
  out.reserve(hits_.size());
  for (const Hit& h : hits_) {
    Rect b = windowBounds(h.toWindow, h.rect);
    if (h.clipped) b = intersect(b, h.clip);
    // Targets fully cut away by a mask, or without area, are left out.
    if (b.width > 0 && b.height > 0) out.push_back({h.graphic, b});
  }
  return out;
}

Selectable* UiSystem::selectableOf(GameObject* object) {
  for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
    for (Selectable* s : t->gameObject()->getComponents<Selectable>())
      if (s->enabled()) return s;
    // Checked after the canvas object's own components, so a widget on the canvas itself still
    // counts.
    if (t->gameObject()->getComponent<Canvas>()) break;
  }
  return nullptr;
}

namespace {
// Climbs like selectableOf, but returns the Component, which touch_.drag can hold as a Ref; the
// DragHandler is cast from it again at each use.
Component* dragHandlerOf(GameObject* object) {
  for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->gameObject()->components())
      if (c->alive() && c->enabled() && dynamic_cast<DragHandler*>(c.get())) return c.get();
    if (t->gameObject()->getComponent<Canvas>()) break;
  }
  return nullptr;
}
}  // namespace

void UiSystem::frameBegin(World&) {
  layout();
  route();
}

void UiSystem::drawOverlay(World&, Renderer& renderer) {
  buildDrawList();
  draw_.submit(renderer);
}

void UiSystem::warmUpOverlay(World& world, Renderer& renderer) {
  std::vector<const Texture*> textures{nullptr};  // plain colour first
  for (Graphic* g : world.findObjectsOfType<Graphic>(true)) safely("warming up", g, [&] { g->warmUp(textures); });
  // Sorted because unique only drops equal neighbours; each texture is then drawn once.
  std::sort(textures.begin(), textures.end());
  textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
  // One pixel's triangle each: what a warm-up draws never reaches the screen.
  const OverlayVertex corner[3] = {
      {{0, 0}, {0, 0}, Color::white(), 0}, {{1, 0}, {1, 0}, Color::white(), 0}, {{0, 1}, {0, 1}, Color::white(), 0}};
  for (const Texture* t : textures) renderer.drawOverlay(corner, t, nullptr);
}

void UiSystem::endTouch() {
  if (Selectable* s = touch_.press.get()) s->applyState(false, s->isInteractable());
  touch_ = Touch{};
}

// Press, move, pressed look and release are handled in that order, so a press and release reported
// in the same frame still make a click.
void UiSystem::route() {
  Vec2 pos = Input::pointerPosition();
  // Reads touch_ at the time of the call: it must run after the press fields are set, before last
  // moves on and before endTouch resets them.
  auto event = [&] {
    PointerEventData e;
    e.position = pos;
    e.pressPosition = touch_.pressPosition;
    e.delta = (pos - touch_.last) / touch_.scale;
    e.totalDelta = (pos - touch_.pressPosition) / touch_.scale;
    e.scale = touch_.scale;
    return e;
  };
  // True only if the top-most graphic under the pointer belongs to s; something covering the
  // widget counts as having left it.
  auto over = [&](Selectable* s) {
    Graphic* g = raycast(pos);
    return s && g && selectableOf(g->gameObject()) == s;
  };

  if (Input::rawPointerDown()) {
    if (touch_.active) endTouch();  // a press without a release (a lost window event)
    if (Graphic* hit = raycast(pos)) {
      Input::claimPointer();
      touch_.active = true;
      touch_.pressPosition = touch_.last = pos;
      Canvas* canvas = hit->gameObject()->getComponentInParent<Canvas>();
      // The fallback of 1 keeps the divisions in event() away from zero.
      touch_.scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.0f;
      PointerEventData e = event();
      Selectable* sel = selectableOf(hit->gameObject());
      if (sel && sel->isInteractable()) {
        touch_.press = sel;
        sel->applyState(true, true);
        safely("onPointerDown", sel, [&] { sel->onPointerDown(e); });
      }
      if (Component* d = dragHandlerOf(hit->gameObject())) {
        auto* s = dynamic_cast<Selectable*>(d);
        // A receiver that is itself a widget, such as a slider, must be interactable; other
        // receivers follow the drag regardless.
        if (!s || s->isInteractable()) {
          touch_.drag = d;
          auto* handler = dynamic_cast<DragHandler*>(d);
          if (handler->dragsAtOnce()) {
            touch_.dragging = true;
            safely("onBeginDrag", d, [&] { handler->onBeginDrag(e); });
          }
        }
      }
    }
  }

  if (touch_.active && Input::rawPointerHeld() && pos != touch_.last) {
    PointerEventData e = event();
    Component* d = touch_.drag.get();
    auto* handler = d ? dynamic_cast<DragHandler*>(d) : nullptr;
    // Measured in canvas units: at scale 1.5 the finger has to move 30 pixels to reach 20.
    if (handler && !touch_.dragging && e.totalDelta.length() >= kDragThreshold) {
      touch_.dragging = true;
      safely("onBeginDrag", d, [&] { handler->onBeginDrag(e); });
      // A drag that starts on a button inside a swiped panel is the panel's, not a click.
      if (Selectable* s = touch_.press.get(); s && static_cast<Component*>(s) != d) {
        s->applyState(false, s->isInteractable());
        touch_.press = nullptr;
      }
    }
    // The Ref is tested again because onBeginDrag may have destroyed the receiver. The frame that
    // begins a drag also delivers its first onDrag.
    if (handler && touch_.dragging && touch_.drag) safely("onDrag", d, [&] { handler->onDrag(e); });
    touch_.last = pos;
  }

  if (touch_.active && Input::rawPointerHeld() && !Input::rawPointerUp())
    if (Selectable* s = touch_.press.get()) s->applyState(over(s), s->isInteractable());

  if (touch_.active && Input::rawPointerUp()) {
    PointerEventData e = event();
    if (touch_.dragging)
      if (Component* d = touch_.drag.get())
        if (auto* handler = dynamic_cast<DragHandler*>(d)) safely("onEndDrag", d, [&] { handler->onEndDrag(e); });
    Selectable* s = touch_.press.get();
    // Decided before endTouch clears the press. The click itself runs after the reset, so its
    // handler finds no touch in progress.
    bool click = s && over(s) && s->isInteractable() && s->isActiveAndEnabled();
    endTouch();
    if (click) safely("a click", s, [&] { s->onPointerClick(e); });
  }
}

}  // namespace ax
