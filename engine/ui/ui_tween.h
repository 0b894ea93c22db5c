#pragma once
// Tweens for the interface, in the manner of engine/scene/tween.h: each
// returns a Tweener (ease, delay, unscaled time, completion, kill) and starts
// from the value the target has when the tween begins (after its delay).
//
// Targets, for tween::kill: an anchored-position tween belongs to the
// element's Transform, like every placement tween (so killing the Transform's
// tweens stops scale punches and slides alike); fades belong to the graphic or
// group they fade, fills to the image, values to the slider.
#include "engine/core/math.h"
#include "engine/scene/tween.h"

namespace ax {

class RectTransform;
class Graphic;
class CanvasGroup;
class ImageView;
class Slider;

namespace tween {
/// Slides an element to an anchored position.
Tweener anchorPos(RectTransform* rect, Vec2 end, float duration);
/// Fades a graphic's alpha (images and labels alike).
Tweener fade(Graphic* graphic, float alpha, float duration);
/// Fades a whole subtree through its group's alpha.
Tweener fade(CanvasGroup* group, float alpha, float duration);
/// Tweens a graphic's colour (alpha included).
Tweener color(Graphic* graphic, Color end, float duration);
/// Tweens an image's fill amount.
Tweener fillAmount(ImageView* image, float end, float duration);
/// Tweens a slider's value (its change event runs as it moves); with snapping, in whole steps.
Tweener value(Slider* slider, float end, float duration, bool snapping = false);
}  // namespace tween

}  // namespace ax
