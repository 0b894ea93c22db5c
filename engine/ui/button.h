#pragma once
// A push button: a touch that goes down on it and is released over it clicks
// it (a press that slides off and is released outside does not). The click
// runs the onClick persistent calls and listeners.
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ax {

class Button : public Selectable {
  AX_COMPONENT(Button)

 public:
  UiEvent<> onClick;

  void onPointerClick(const PointerEventData&) override;
};

}  // namespace ax
