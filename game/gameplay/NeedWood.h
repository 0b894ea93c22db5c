#pragma once
// A label over the finish line: the saved wood against the wood a house needs, as it stood
// when the label first came to life.
#include "engine/render/text_label.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class NeedWood : public ax::Component {
  AX_COMPONENT(NeedWood)

 public:
  ax::Ref<ax::TextLabel> neededWood;  // found on the same object

  void onStart() override;
};
