// Feeds arbitrary bytes to the template reader, as a stage or screen file on
// disk could hold them. Any outcome but a crash or a sanitizer report is fine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/app/GameInit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (ax::log::setQuiet(true), true);
  (void)quiet;
  ax::World world;
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  ax::GameObject* t = ax::AssetStore::buildTemplate("Fuzz/Input", bytes, error);
  if (t) {
    // A template that reads back must also copy and die cleanly.
    ax::GameObject* copy = world.instantiate(t);
    world.frame(1.0f / 60);
    world.destroy(copy);
    world.frame(1.0f / 60);
  }
  return 0;
}
