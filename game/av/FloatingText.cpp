/*
 * Animates a floating label and keeps it readable. onStart launches independent tweens for the
 * rise, the pop and the fade of each label below the object. From then on onLateUpdate turns the
 * object to the camera and pushes it sideways if its labels reach past the screen's margins.
 */
#include "game/av/FloatingText.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"

AX_REGISTER(FloatingText, rise, duration, fadeDelay, pop, holdWorldRotation, worldRotation, screenMargin)

void FloatingText::Face() {
  if (!holdWorldRotation) return;
  // The camera's own rotation turns the label's face (its -z side) straight back at the camera.
  ax::Camera* cam = ax::Camera::main();
  transform()->setRotation(cam ? cam->transform()->rotation() : worldRotation);
}

void FloatingText::onStart() {
  ax::Transform* t = transform();
  Face();
  ax::tween::localMove(t, rise, duration).setRelative().setEase(ax::Ease::OutCubic);
  // The punch is cut to the text's own duration, so a short text does not outlive its life still
  // popping.
  if (pop > 0) ax::tween::punchScale(t, ax::Vec3::one() * pop, std::min(0.3f, duration), 6, 0.5f);
  // The fade fills what is left after the delay: 0.7 - 0.3 = 0.4 seconds by default. A delay
  // longer than the duration gives 0, not a negative time.
  float fade = std::max(0.0f, duration - fadeDelay);
  for (ax::TextLabel* label : gameObject()->getComponentsInChildren<ax::TextLabel>()) {
    // The tween's functions hold a Ref, since a label can be destroyed while its fade is running.
    ax::Ref<ax::TextLabel> ref = label;
    ax::tween::to(
        label->id(), [ref] { return ref ? ref->color.a : 0.0f; },
        [ref](float a) {
          if (ax::TextLabel* l = ref.get()) l->color.a = a;
        },
        0.0f, fade)
        .setDelay(fadeDelay)
        .setEase(ax::Ease::InQuad);
  }
}

void FloatingText::KeepOnScreen() {
  ax::Camera* cam = ax::Camera::main();
  ax::Resolution screen = ax::Screen::currentResolution();
  if (!cam || screen.width <= 0 || screen.height <= 0) return;
  // The widest extent of the labels, in screen pixels, and how deep they stand.
  float left = 0, right = 0, depth = 0;
  bool any = false;
  for (ax::TextLabel* label : gameObject()->getComponentsInChildren<ax::TextLabel>()) {
    const ax::TextLayout& l = label->layout();
    // Empty labels have no extent, and labels outside world space are not projected by the camera.
    if (l.quads.empty() || !label->worldSpace) continue;
    float x0 = l.quads[0].min.x, x1 = l.quads[0].max.x, y = 0;
    for (const ax::TexturedQuad& q : l.quads) x0 = std::min(x0, q.min.x), x1 = std::max(x1, q.max.x);
    ax::Mat4 m = label->modelMatrix();
    // Both ends are projected because a turned label can have either one on the left; lo and hi
    // sort them.
    ax::Vec3 a = cam->worldToScreenPoint(m.transformPoint({x0, y, 0}));
    ax::Vec3 b = cam->worldToScreenPoint(m.transformPoint({x1, y, 0}));
    if (a.z <= 0 || b.z <= 0) continue;  // behind the camera: nothing to keep in view
    float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
    left = any ? std::min(left, lo) : lo;
    right = any ? std::max(right, hi) : hi;
    // The farthest depth gives the largest world step per pixel, so nearer ends move at least as
    // many pixels as asked.
    depth = std::max(depth, std::max(a.z, b.z));
    any = true;
  }
  if (!any) return;
  const float w = static_cast<float>(screen.width), margin = screenMargin * w;
  float shift = 0;  // pixels to the right
  // Text wider than the free width is centred, as no shift could fit both ends. On a 540 pixel
  // screen the margin is 16.2, so a label from 480 to 560 shifts by 523.8 - 560 = -36.2 pixels.
  if (right - left > w - 2 * margin) shift = w / 2 - (left + right) / 2;
  else if (right > w - margin) shift = (w - margin) - right;
  else if (left < margin) shift = margin - left;
  if (shift == 0) return;
  // Pixels to world units at that depth: the view is 2 * depth * tan(fov / 2) high.
  float perPixel = 2 * depth * std::tan(cam->fieldOfView * 0.5f * ax::kDeg2Rad) / static_cast<float>(screen.height);
  // At depth 10, a 60 degree view and 960 pixels of height, one pixel is about 0.012 units, so
  // -36.2 pixels move the text about 0.44 units left.
  transform()->setPosition(transform()->position() + cam->transform()->right() * (shift * perPixel));
}

void FloatingText::onLateUpdate() {
  // Turning comes first, because the rotation decides where the label's ends fall on the screen.
  Face();
  KeepOnScreen();
}
