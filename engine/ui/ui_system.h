#pragma once
// The interface's world system. It adds itself to the world when the first
// Canvas comes to life.
//
// Its frame step runs right after input is latched and the clocks advanced,
// before the start pass (docs/ARCHITECTURE.md):
//   1. every canvas is laid out (rect transforms from their parents' rects),
//      widgets take their look (tints, slider fills);
//   2. the pointer is routed to the interface first, top-most element first
//      (reverse draw order): a press that lands on a graphic that takes touches
//      claims the touch (Input's game-facing pointer reads nothing until it is
//      released), presses the widget above it and starts following a drag;
//   3. widget events run: clicks on release over the same widget, toggle and
//      slider changes, drag callbacks.
// At frame end (with a window) it lays the canvases out again and hands its
// draw list to the renderer as an overlay pass over the scene.
#include <vector>

#include "engine/render/render_system.h"
#include "engine/scene/world.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_draw.h"

namespace ax {

class Canvas;
class Graphic;
class Selectable;

class UiSystem : public WorldSystem, public OverlayPass {
 public:
  /// Canvas units a finger moves before a drag begins (and a button under it no longer clicks).
  static constexpr float kDragThreshold = 20;

  /// The world's interface system, added on first use.
  static UiSystem& of(World& world);

  void frameBegin(World& world) override;
  void drawOverlay(World& world, Renderer& renderer) override;
  /// Every graphic of the world, shown or hidden: the glyphs of its labels at their sizes, and one
  /// small draw of each texture (and of plain colour) into the warm-up.
  void warmUpOverlay(World& world, Renderer& renderer) override;

  /// Lays every canvas out now, from Input::screenSize().
  void layout();
  /// Lays out and builds the draw list of the interface as it is now.
  const UiDrawList& buildDrawList();
  /// The draw list of the last buildDrawList.
  const UiDrawList& drawList() const { return draw_; }

  /// The top-most graphic that takes touches at a window point (as of the last layout), or nullptr.
  Graphic* raycast(Vec2 window) const;
  /// A graphic that takes touches and where it lies on the window (its rect's bounds, cut to the
  /// masks above it).
  struct TouchTarget {
    Graphic* graphic;
    Rect bounds;
  };
  /// The graphics that take touches as of the last layout, bottom-most first (what raycast walks).
  std::vector<TouchTarget> touchTargets() const;
  /// The nearest enabled Selectable on the object or above it (under its canvas), or nullptr.
  static Selectable* selectableOf(GameObject* object);
  /// The canvases at the scene root, in draw order (the last one on top).
  std::vector<Canvas*> canvases() const;
  /// Window pixels per canvas unit of the first canvas (the reference scale without one).
  float scale() const;
  /// The centre of an element's rect in window pixels (its position without a RectTransform).
  static Vec2 centreOf(GameObject* element);

  void canvasEnabled(Canvas* canvas);
  void canvasDisabled(Canvas* canvas);

 private:
  struct Hit {
    Graphic* graphic;
    Affine2 toWindow;
    Rect rect;
    bool clipped;
    Rect clip;
  };
  struct State {
    Affine2 toWindow;
    Rect rect;  // the element's rect in its own space
    float alpha = 1;
    bool interactable = true;
    bool raycasts = true;
    bool clipped = false;
    Rect clip;  // window pixels
  };
  void walk(bool draw);
  void visit(Transform* t, const State& parent, UiMeshBuilder* builder, bool placed);
  void route();
  void endTouch();
  template <class F>
  void safely(const char* what, Component* c, F&& f);

  std::vector<Ref<Canvas>> canvases_;
  std::vector<Hit> hits_;
  UiDrawList draw_;

  struct Touch {
    bool active = false;
    Ref<Selectable> press;
    Ref<Component> drag;
    bool dragging = false;
    Vec2 pressPosition, last;
    float scale = 1;
  } touch_;
};

}  // namespace ax
