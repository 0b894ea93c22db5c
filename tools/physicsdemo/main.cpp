// The physics demo: bodies dropped on a track and one runner steered by the
// pointer (drag with the left mouse button). With --headless it runs a scripted
// drag and prints where the runner ended, so two runs can be compared.
//   physicsdemo [--headless] [--seconds N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/demo_scene.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/app/GameInit.h"

int main(int argc, char** argv) {
  InitGame();
  bool headless = false;
  float seconds = 20;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") headless = true;
    else if (a == "--seconds" && i + 1 < argc) seconds = static_cast<float>(std::atof(argv[++i]));
    else {
      std::fprintf(stderr, "usage: physicsdemo [--headless] [--seconds N]\n");
      return 2;
    }
  }
  std::unique_ptr<ax::Window> window;
  std::unique_ptr<ax::Renderer> renderer;
  if (!headless) {
    window = ax::Window::create({});
    if (window) renderer = ax::Renderer::create(*window);
    if (!renderer) return 1;
  }
  {
    ax::World world(ax::WorldOptions{headless});
    if (renderer) world.addSystem(std::make_unique<ax::RenderSystem>(*renderer));
    demo::Scene scene = demo::build(world);
    ax::Ref<ax::Transform> runner(scene.runner->transform());
    const int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; ++f) {
      if (window) {
        window->pollEvents();
        if (window->quitRequested()) break;
      } else {
        // A scripted finger: press, drag right for a second, then left, then let go.
        float x = 270 + (f % 240 < 120 ? f % 120 : 120 - f % 120) * 2.0f;
        if (f == 30) ax::Input::feedPointerDown(0, {x, 300});
        else if (f > 30 && f < frames - 30) ax::Input::feedPointerMove(0, {x, 300});
        else if (f == frames - 30) ax::Input::feedPointerUp(0, {x, 300});
      }
      world.frame(1.0f / 60);
    }
    if (ax::Transform* t = runner.get()) {
      ax::Vec3 p = t->position();
      std::printf("runner at %.6f %.6f %.6f after %d frames\n", p.x, p.y, p.z, frames);
    }
  }
  return 0;
}
