// The steering hint: a finger sliding left and right along a curved arrow, "Drag to steer".
// It starts hidden; only the screen manager shows or hides it.
#include "tools/screengen/screens.h"

namespace screengen {

Json TutorialScreen() {
  Json root = ScreenRoot("Tutorial", "");
  Add(root,
      Animator({State("Hint", 2.0f,
                      {{"Hand",
                        "anchoredPosition",
                        {{0, -230, -250}, {0.5f, 0, -300}, {1.0f, 230, -250}, {1.5f, 0, -300}, {2.0f, -230, -250}}}},
                      true)}));
  Json arc = Element("Track", At(0.5f, 0.5f, 0, -110, 680, 680));
  Add(arc, Image("swipe", false, "#FFFFFFE6"));
  Child(root, std::move(arc));
  Json hand = Element("Hand", At(0.5f, 0.5f, -230, -250, 230, 230));
  Add(hand, Image("hand"));
  Child(root, std::move(hand));
  Json caption = Element("Caption", At(0.5f, 0.5f, 0, 80, 900, 110));
  Add(caption, Text("Drag to steer", 76));
  Child(root, std::move(caption));
  return Template(std::move(root));
}

}  // namespace screengen
