// The notice that progress cannot be saved (the saves could only be read, the disk is full,
// another program holds them): a slate banner under the game's title that slides in, stays a few
// seconds and fades away. It takes no touches; the screen manager shows it once a session.
#include "tools/screengen/screens.h"

namespace screengen {

Json SaveNoticeScreen() {
  Json root = ScreenRoot("SaveNotice", "");
  Add(root, {{"type", "UISaveNotice"}, {"banner", "Banner"}});
  Add(root, Animator({State("Show", 5.0f,
                            {{"Banner", "alpha", {{0, 0}, {0.25f, 1}, {4.5f, 1}, {5.0f, 0}}},
                             {"Banner", "anchoredPosition", {{0, 0, -500}, {0.25f, 0, -550}}}},
                            false, {{5.0f, "NoticeDone"}})}));
  Json banner = Element("Banner", At(0.5f, 1, 0, -550, 980, 270));
  Add(banner, Image("panel_slate", true));
  Add(banner, {{"type", "CanvasGroup"}, {"interactable", false}, {"blocksRaycasts", false}});
  Json title = Element("Title", At(0.5f, 1, 0, -30, 900, 84));
  Add(title, Fitted(Text("PROGRESS CAN'T BE SAVED", 58), 40));
  Child(banner, std::move(title));
  Json body = Element("Body", At(0.5f, 0, 0, 34, 880, 120));
  Json text = Fitted(Text("You can keep playing, but what you earn now may be lost when you quit", 42), 30);
  text["wrap"] = true;
  Add(body, std::move(text));
  Child(banner, std::move(body));
  Child(root, std::move(banner));
  return Template(std::move(root));
}

}  // namespace screengen
