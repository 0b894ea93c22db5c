// The input blocker: a full-screen, invisible element that takes every touch while it is up.
#include "tools/screengen/screens.h"

namespace screengen {

Json RaycastScreen() {
  Json root = Element("Raycast", Fill());
  Add(root, Colour("#00000000", true));
  return Template(std::move(root));
}

}  // namespace screengen
