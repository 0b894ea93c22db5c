// The transition: a full-screen cover in the loading screen's sky, clear at rest; the
// transition's tasks fade it in and out.
#include "tools/screengen/screens.h"

namespace screengen {

Json TransitionScreen() {
  Json root = Element("Transition", Fill());
  Add(root, {{"type", "UITransition"}, {"background", "Background"}});
  Json cover = Element("Background", Fill(-16));
  Json image = Image("sky", false, "#FFFFFF00", true);
  Add(cover, std::move(image));
  Child(root, std::move(cover));
  return Template(std::move(root));
}

}  // namespace screengen
