/*
 * Keeps a two-label readout of frame statistics on screen. Showing it builds the objects if there
 * is no root yet, and the root's active flag then decides whether both labels are seen. Each
 * refresh formats the figures into text_, places the labels for the current window size and gives
 * both the same string, while a hidden overlay keeps its last text.
 */
#include "engine/render/stats_overlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/input/input.h"
#include "engine/render/text_label.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
constexpr double kRefresh = 0.25, kWindow = 0.5;
constexpr float kFontSize = 22;  // on the 540 x 960 window; larger windows scale it
}  // namespace

bool StatsOverlay::visible() const {
  GameObject* root = root_.get();
  return root && root->activeSelf();
}

void StatsOverlay::setVisible(bool visible) {
  World* world = World::current();
  if (!world) return;
  // Hiding an overlay that was never shown creates nothing.
  if (!root_ && visible) {
    GameObject* root = world->createObject("Frame Statistics");
    // A dark copy a little down and right of the text keeps it readable on sky and sand alike.
    for (int i = 0; i < 2; ++i) {
      GameObject* go = world->createObject(i == 0 ? "Shade" : "Text");
      go->transform()->setParent(root->transform());
      auto* l = go->addComponent<TextLabel>();
      l->worldSpace = false;
      l->horizontal = RichTextStyle::Left;
      l->vertical = RichTextStyle::Top;
      l->color = i == 0 ? Color(0, 0, 0, 0.7f) : Color(1, 1, 1, 1);
      (i == 0 ? shade_ : label_) = Ref<TextLabel>(l);
    }
    root_ = Ref<GameObject>(root);
  }
  if (GameObject* root = root_.get()) {
    root->setActive(visible);
    if (visible) {
      place();
      // Forgets the last refresh, so the next update() fills in figures at once instead of waiting
      // out kRefresh.
      shownAt_ = -1;
    }
  }
}

void StatsOverlay::place() {
  Vec2 screen = Input::screenSize();
  // Windows lower than 960 keep scale 1; one 1920 high gets 2, so the font size becomes 44 and the
  // margin 24.
  float scale = std::max(1.0f, screen.y / 960.0f);
  float margin = 12 * scale, drop = 2 * scale;
  if (TextLabel* s = shade_.get()) {
    s->fontSize = kFontSize * scale;
    s->transform()->setPosition({margin + drop, screen.y - margin - drop, 0});
  }
  if (TextLabel* l = label_.get()) {
    l->fontSize = kFontSize * scale;
    l->transform()->setPosition({margin, screen.y - margin, 0});
  }
}

void StatsOverlay::update(const FrameStatistics& stats, double now) {
  // After a refresh at 10.0, a call at 10.2 returns here and one at 10.25 goes through.
  if (!visible() || (shownAt_ >= 0 && now - shownAt_ < kRefresh)) return;
  shownAt_ = now;
  double fps = 0, work = 0, worst = 0;
  stats.recent(kWindow, fps, work, worst);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.0f fps, %.1f ms a frame\nwork %.1f ms, longest %.1f ms", fps,
                fps > 0 ? 1000.0 / fps : 0.0, work, worst);
  text_ = buf;
  place();
  if (TextLabel* s = shade_.get()) s->text = text_;
  if (TextLabel* l = label_.get()) l->text = text_;
}

}  // namespace ax
