// The interface's cost. One interface frame of 300 elements headless (layout, a hit
// test, the draw list); and a full-screen menu drawn over the running stage on
// SDL's offscreen driver, timed against the same frames without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_system.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"

namespace {

using namespace ax;

// Builds interface elements the way screen templates do.
struct Builder {
  World& world;
  GameObject* element(Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, const char* name = "E") {
    GameObject* go = world.createObject(name);
    go->transform()->setParent(parent, false);
    auto* r = go->addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return go;
  }
  ImageView* image(GameObject* go, const char* sprite, ImageType type = ImageType::Simple) {
    auto* img = go->addComponent<ImageView>();
    std::string why;
    img->sprite = Sprite::fromPath(std::string("Textures/UI/") + sprite, why);
    img->imageType = type;
    return img;
  }
  Label* label(GameObject* go, const std::string& text, float size) {
    auto* l = go->addComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->raycastTarget = false;
    l->effect = TextEffect::Outline;
    l->effectDistance = {3, 3};
    return l;
  }
  GameObject* button(Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, const char* sprite, const char* icon,
                     const std::string& caption) {
    GameObject* b = element(parent, anchor, pos, size, "Button");
    image(b, sprite, ImageType::Sliced);
    b->addComponent<Button>()->targetGraphic = b->getComponent<ImageView>();
    if (icon)
      image(element(b->transform(), {0.5f, 0.5f}, {0, 8}, {size.y * 0.55f, size.y * 0.55f}), icon)->raycastTarget =
          false;
    if (!caption.empty()) label(element(b->transform(), {0.5f, 0.5f}, {0, 8}, size), caption, size.y * 0.4f);
    return b;
  }
};

Canvas* makeCanvas(World& world) {
  GameObject* c = world.createObject("Canvas");
  return c->addComponent<Canvas>();
}

// A full-screen main menu over the running stage: the balance in a bar across the top, an
// outlined title and level, a big play button, three round buttons and the steering hint.
// With dim, a darkening layer over the whole screen too, as the popups over the menu have.
void buildMenu(World& world, Transform* canvas, bool dim) {
  Builder b{world};
  GameObject* root = b.element(canvas, {0, 0}, {0, 0}, {0, 0}, "MainMenu");
  root->getComponent<RectTransform>()->setAnchors({0, 0}, {1, 1});
  if (dim) root->addComponent<ImageView>()->color = Color(0.1f, 0.14f, 0.2f, 0.35f);
  GameObject* top = b.element(root->transform(), {0.5f, 1}, {0, -90}, {1000, 150});
  b.image(top, "panel_slate", ImageType::Sliced);
  b.image(b.element(top->transform(), {0, 0.5f}, {90, 0}, {100, 100}), "coin");
  b.label(b.element(top->transform(), {0.5f, 0.5f}, {40, 0}, {600, 110}), "<sprite=14> 12 500", 72);
  b.label(b.element(root->transform(), {0.5f, 1}, {0, -420}, {1000, 260}), "AXEWAY", 200);
  b.label(b.element(root->transform(), {0.5f, 1}, {0, -620}, {800, 100}), "LEVEL 12", 80);
  b.button(root->transform(), {0.5f, 0}, {0, 520}, {640, 200}, "button_green", "play", "");
  const char* icons[3] = {"shop", "house", "gear"};
  const char* sprites[3] = {"button_yellow", "button_teal", "button_slate"};
  for (int i = 0; i < 3; ++i)
    b.button(root->transform(), {0.5f, 0}, {-300.0f + 300.0f * float(i), 260}, {200, 200}, sprites[i], icons[i], "");
  b.image(b.element(root->transform(), {0.5f, 0.5f}, {160, -200}, {220, 220}), "hand");
}

// 300 elements in 50 cards of six: card, button, caption, icon, a radial fill and its back.
void buildCards(World& world, Transform* canvas) {
  Builder b{world};
  for (int i = 0; i < 50; ++i) {
    float x = -400.0f + 200.0f * float(i % 5), y = 800.0f - 170.0f * float(i / 5);
    GameObject* card = b.element(canvas, {0.5f, 0.5f}, {x, y}, {190, 160}, "Card");
    b.image(card, "cell", ImageType::Sliced);
    card->addComponent<CanvasGroup>()->alpha = 0.95f;
    GameObject* button = b.element(card->transform(), {0.5f, 0}, {0, 30}, {150, 50});
    b.image(button, "button_green", ImageType::Sliced);
    button->addComponent<Button>();
    b.label(b.element(card->transform(), {0.5f, 1}, {0, -30}, {170, 40}), "Skin " + std::to_string(i), 30);
    b.image(b.element(card->transform(), {0, 0.5f}, {40, 10}, {50, 50}), "coin");
    b.image(b.element(card->transform(), {1, 0.5f}, {-40, 10}, {56, 56}), "circle")->color = Color(0, 0, 0, 0.2f);
    ImageView* fill =
        b.image(b.element(card->transform(), {1, 0.5f}, {-40, 10}, {50, 50}), "circle", ImageType::Filled);
    fill->fillMethod = FillMethod::Radial360;
    fill->setFillAmount(float(i % 10) / 10.0f + 0.05f);
  }
}

void BM_InterfaceFrame300Elements(benchmark::State& state) {
  LogCapture quiet;
  AssetStore::setRoot(AX_ASSETS_DIR);
  World world;
  Input::feedScreenSize({540, 960});
  Canvas* canvas = makeCanvas(world);
  buildCards(world, canvas->transform());
  UiSystem& ui = UiSystem::of(world);
  world.frame(1.0f / 60);
  int elements = 0;
  for (const Transform* t : canvas->transform()->children()) elements += 1 + t->childCount();
  // A finger held on the screen and moving, as during a swipe.
  Input::feedPointerDown(0, {270, 480});
  Input::beginFrame();
  float x = 0;
  for (auto _ : state) {
    Input::feedPointerMove(0, {100 + x, 480});
    Input::beginFrame();
    x = x > 300 ? 0 : x + 7;
    ui.frameBegin(world);                                         // layout and routing
    benchmark::DoNotOptimize(ui.raycast({270 + x * 0.3f, 300}));  // a hit test
    const UiDrawList& list = ui.buildDrawList();                  // layout again and the draw list
    benchmark::DoNotOptimize(list.vertices().data());
  }
  state.counters["elements"] = elements;
  state.counters["vertices"] = double(ui.drawList().vertices().size());
  state.counters["batches"] = double(ui.drawList().batches.size());
}
BENCHMARK(BM_InterfaceFrame300Elements)->Unit(benchmark::kMicrosecond);

// The running stage in a 540x960 window; every iteration draws one frame without the menu
// and one with it, so both see the same machine load. Manual time is the frame with the menu;
// ratio is its time over the time without. Argument 1 adds the full-screen dim layer.
void BM_MenuOverTheStage(benchmark::State& state) {
  LogCapture quiet;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  AssetStore::setRoot(AX_ASSETS_DIR);
  WindowOptions wo;
  wo.hidden = true;
  auto window = Window::create(wo);
  std::unique_ptr<Renderer> renderer = window ? Renderer::create(*window) : nullptr;
  if (!renderer) {
    state.SkipWithError("no window with an OpenGL 3.3 context");
    return;
  }
  {
    Random::seed(12);
    World world(WorldOptions{false});
    Input::feedScreenSize({540, 960});
    world.addSystem(std::make_unique<RenderSystem>(*renderer));
    GameOptions opt;
    opt.startRun = true;
    if (!Game::BuildWorld(world, opt)) {
      state.SkipWithError("the main scene did not load");
      return;
    }
    world.runUntil([] { return GameManager::Instance() && GameManager::Instance()->IsGameplay(); }, 600);
    world.runFor(2.0f);
    Transform* canvas = nullptr;
    for (Canvas* c : UiSystem::of(world).canvases()) canvas = c->transform();
    if (!canvas) {
      state.SkipWithError("the main scene has no canvas");
      return;
    }
    buildMenu(world, canvas, state.range(0) != 0);
    GameObject* menu = canvas->find("MainMenu")->gameObject();
    using clock = std::chrono::steady_clock;
    auto timed = [&](bool withMenu) {
      menu->setActive(withMenu);
      auto t0 = clock::now();
      world.frame(1.0f / 60);
      renderer->finish();
      return std::chrono::duration<double>(clock::now() - t0).count();
    };
    for (int i = 0; i < 10; ++i) timed(i % 2 == 0);  // warm up both
    double without = 0, with = 0;
    for (auto _ : state) {
      without += timed(false);
      double t = timed(true);
      with += t;
      state.SetIterationTime(t);
    }
    state.counters["without_ms"] = without / double(state.iterations()) * 1000;
    state.counters["with_ms"] = with / double(state.iterations()) * 1000;
    state.counters["ratio"] = with / without;
    // A look at what was timed: frames are kept for reading back only now, as the copy costs.
    const char* dir = std::getenv("AX_SHOT_DIR");
    if (dir) renderer->keepPresentedFrames(true);
    timed(true);
    state.counters["draws_with"] = renderer->lastFrameStats().drawCalls;
    if (dir) {
      Image shot = renderer->readPixels();
      writePng(std::string(dir) + "/menu_over_stage_" + std::to_string(state.range(0)) + ".png", shot.width,
               shot.height, shot.rgba);
      renderer->keepPresentedFrames(false);
    }
    timed(false);
    state.counters["draws_without"] = renderer->lastFrameStats().drawCalls;
  }
  renderer.reset();
  window.reset();
}
BENCHMARK(BM_MenuOverTheStage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
