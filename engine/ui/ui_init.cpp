/*
 * Registers the interface's component types, their operations and the module's other shares with
 * the engine, once per process. The components come first, followed by the four functions that
 * other sources supply.
 */
#include "engine/ui/ui_init.h"

#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

namespace ax {

void initUi() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a call to initUi from inside one of them returns at once
  // instead of registering everything again.
  done = true;
  registerComponent<RectTransform>();
  registerComponent<Canvas>();
  registerComponent<CanvasGroup>();
  registerOperations<CanvasGroup>();
  registerComponent<ImageView>();
  registerOperations<ImageView>();
  registerComponent<Label>();
  registerOperations<Label>();
  registerComponent<Button>();
  registerOperations<Button>();
  registerComponent<Toggle>();
  registerOperations<Toggle>();
  registerComponent<ToggleGroup>();
  registerOperations<ToggleGroup>();
  registerComponent<Slider>();
  registerOperations<Slider>();
  registerComponent<Mask>();
  registerComponent<DragEvents>();
  registerSpriteAtlasKind();
  registerUiAnimatedProperties();
  registerLabelResets();
  registerAdCard();
}

}  // namespace ax
