// The interface's properties for animation clips: a panel's "Close" state can
// fade it ("alpha") and slide it ("anchoredPosition").
#include "engine/scene/animator.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_init.h"

namespace ax {
// Each entry pairs a property name with a setter that finds its component on the animated object
// at every call. The setter returns false when that object has no component to take the value.
void registerUiAnimatedProperties() {
  AnimatorController::registerProperty({"alpha", 1, [](Transform& t, Vec3 v) {
                                          GameObject* go = t.gameObject();
                                          // A CanvasGroup is preferred because its alpha reaches
                                          // the whole subtree during the interface's walk; without
                                          // one only the object's own graphic fades, its red,
                                          // green and blue untouched.
                                          if (CanvasGroup* g = go->getComponent<CanvasGroup>()) {
                                            g->alpha = v.x;
                                            return true;
                                          }
                                          if (Graphic* g = go->getComponent<Graphic>()) {
                                            g->color.a = v.x;
                                            return true;
                                          }
                                          return false;
                                        }});
  AnimatorController::registerProperty({"anchoredPosition", 2, [](Transform& t, Vec3 v) {
                                          // Goes through setAnchoredPosition with x and y only;
                                          // v.z is ignored.
                                          RectTransform* r = t.gameObject()->getComponent<RectTransform>();
                                          if (!r) return false;
                                          r->setAnchoredPosition({v.x, v.y});
                                          return true;
                                        }});
}

}  // namespace ax
