#include "game/av/FloatingText.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"

AX_REGISTER(FloatingText, rise, duration, fadeDelay, pop, holdWorldRotation, worldRotation)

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
  if (pop > 0) ax::tween::punchScale(t, ax::Vec3::one() * pop, std::min(0.3f, duration), 6, 0.5f);
  float fade = std::max(0.0f, duration - fadeDelay);
  for (ax::TextLabel* label : gameObject()->getComponentsInChildren<ax::TextLabel>()) {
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

void FloatingText::onLateUpdate() { Face(); }
