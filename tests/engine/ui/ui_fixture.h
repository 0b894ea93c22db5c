#pragma once
// The interface's test bench: the game's real atlas, fonts and icon sheet plus
// the test screen (tests/engine/ui/TestScreen.json) in a throw-away asset root,
// a canvas with the screen under it, and a probe that records what the game's
// side of Input sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_assets.h"

namespace axtest {

inline std::string readSource(const std::string& relative) {
  return readText(std::string(AX_SOURCE_DIR) + "/" + relative);
}

class UiAssets : public TempAssets {
 public:
  UiAssets() {
    namespace fs = std::filesystem;
    for (const char* d : {"Textures", "Fonts"})
      fs::create_directory_symlink(fs::path(AX_ASSETS_DIR) / d, fs::path(dir()) / d);
    write("Prefabs/UI/TestScreen.json", readSource("tests/engine/ui/TestScreen.json"));
  }
};

/// A canvas at the scene root and the test screen under it.
inline ax::GameObject* addTestScreen(ax::World& world) {
  ax::GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<ax::Canvas>();
  ax::GameObject* tpl = ax::AssetStore::loadTemplate("Prefabs/UI/TestScreen");
  if (!tpl) return nullptr;
  return world.instantiate(tpl, canvas->transform());
}

/// Counts what the game's side of Input reports, as the runner's steering reads it.
class PointerProbe : public ax::Component {
 public:
  int downs = 0, helds = 0, ups = 0;
  void onUpdate() override {
    downs += ax::Input::pointerDown();
    helds += ax::Input::pointerHeld();
    ups += ax::Input::pointerUp();
  }
};

}  // namespace axtest
