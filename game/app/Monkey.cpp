#include "game/app/Monkey.h"

#include <algorithm>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

AX_REGISTER(Monkey)

namespace {
// The one element it leaves alone: quitting ends the session.
const char* const kQuit = "UILeave.confirm";
}  // namespace

Monkey* Monkey::Start(ax::World& world, uint64_t seed, std::function<void(const std::string&)> record) {
  ax::GameObject* go = world.createObject("Monkey");
  Monkey* m = go->addComponent<Monkey>();
  m->rng_.reseed(seed);
  m->finger.record = std::move(record);
  m->finger.note("monkey: seed " + std::to_string(seed));
  return m;
}

ax::Vec2 Monkey::Screen() {
  ax::UiSystem& ui = ax::UiSystem::of(*ax::World::current());
  float s = ui.scale() > 0 ? ui.scale() : 1;
  return ax::Input::screenSize() / s;
}

ax::Vec2 Monkey::Anywhere() {
  ax::Vec2 screen = Screen();
  return {rng_.range(0.0f, screen.x), rng_.range(0.0f, screen.y)};
}

bool Monkey::Press(ax::Vec2 ref, const std::string& note) {
  ax::World& w = *ax::World::current();
  ax::UiSystem& ui = ax::UiSystem::of(w);
  ui.layout();
  std::string why;
  // A press that would land on the quit button is not made.
  if (ax::GameObject* quit = ax::ScriptRunner::resolve(w, kQuit, why)) {
    ax::Graphic* hit = ui.raycast(ax::ScriptRunner::windowPoint(w, ref));
    if (hit && (hit->gameObject() == quit || hit->transform()->isChildOf(quit->transform()))) return false;
  }
  return finger.press(w, ref, note);
}

bool Monkey::TapSomething() {
  ax::World& w = *ax::World::current();
  ax::UiSystem& ui = ax::UiSystem::of(w);
  ui.layout();
  std::string why;
  ax::GameObject* quit = ax::ScriptRunner::resolve(w, kQuit, why);
  // Buttons, switches and cells more often than the panels behind them.
  std::vector<ax::UiSystem::TouchTarget> targets = ui.touchTargets();
  std::vector<float> weights;
  float total = 0;
  for (const auto& t : targets) {
    ax::GameObject* go = t.graphic->gameObject();
    ax::Selectable* sel = ax::UiSystem::selectableOf(go);
    float wgt = sel ? (sel->isInteractable() ? 6.0f : 1.0f) : 0.5f;
    if (quit && sel && sel->gameObject() == quit) wgt = 0;
    weights.push_back(wgt);
    total += wgt;
  }
  if (total <= 0) return false;
  float pick = rng_.range(0.0f, total);
  size_t i = 0;
  while (i + 1 < weights.size() && pick > weights[i]) pick -= weights[i++];
  const ax::Rect& b = targets[i].bounds;
  // Somewhere inside it, as a finger lands: not always at its middle.
  ax::Vec2 px{b.x + b.width * rng_.range(0.2f, 0.8f), b.y + b.height * rng_.range(0.2f, 0.8f)};
  float s = ui.scale() > 0 ? ui.scale() : 1;
  ax::Vec2 ref{px.x / s, (ax::Input::screenSize().y - px.y) / s};
  if (!Press(ref, "on " + targets[i].graphic->gameObject()->name())) return false;
  holdLeft_ = 1;
  return true;
}

void Monkey::Act() {
  float r = rng_.value();
  ++actions_;
  if (r < 0.45f) {
    if (TapSomething()) return;
    r = 0.5f;  // nothing to tap: a tap anywhere instead
  }
  if (r < 0.55f) {
    if (Press(Anywhere())) holdLeft_ = 1;
  } else if (r < 0.75f) {
    // A drag: a press, then a straight swipe over a few frames, then the release.
    if (Press(Anywhere())) {
      dragLeft_ = rng_.range(4, 50);
      float dx = rng_.range(-900.0f, 900.0f), dy = rng_.range(-300.0f, 300.0f);
      dragStep_ = {dx / float(dragLeft_), dy / float(dragLeft_)};
    }
  } else if (r < 0.83f) {
    if (Press(Anywhere())) holdLeft_ = rng_.range(20, 120);  // a long press
  } else if (r < 0.91f) {
    finger.back();
  } else if (r < 0.96f) {
    if (finger.setHidden(true)) {
      hidden_ = true;
      showAt_ = ax::Time::unscaledTime() + rng_.range(0.2f, 3.0f);
    }
  }
  // Otherwise it does nothing this time.
}

void Monkey::onUpdate() {
  if (!finger.ready()) return;
  ax::World& w = *ax::World::current();
  const double now = ax::Time::unscaledTime();
  if (hidden_) {
    if (now >= showAt_ && finger.setHidden(false)) hidden_ = false;
    return;
  }
  if (dragLeft_ > 0) {
    // A finger stays on the glass: a swipe that runs off the edge slides along it.
    ax::Vec2 screen = Screen(), to = finger.at() + dragStep_;
    to = {std::clamp(to.x, 0.0f, screen.x), std::clamp(to.y, 0.0f, screen.y)};
    if (--dragLeft_ == 0 || !finger.move(w, to)) {
      dragLeft_ = 0;
      finger.release();
    }
    return;
  }
  if (holdLeft_ > 0) {
    if (--holdLeft_ == 0) finger.release();
    return;
  }
  if (finger.down()) {
    finger.release();
    return;
  }
  if (now < nextAt_) return;
  Act();
  nextAt_ = now + rng_.range(MIN_PAUSE, MAX_PAUSE);
}
