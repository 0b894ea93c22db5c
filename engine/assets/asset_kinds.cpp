// The asset kinds of the scene's own types: the scene cannot see the store, so the store
// declares them.
#include "engine/assets/asset_store.h"
#include "engine/assets/assets_init.h"
#include "engine/scene/animator.h"

namespace ax {
void registerAnimationKind() {
  AssetStore::registerKind<AnimatorController>(
      ".json", "animation", [](const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
        auto c = AnimatorController::fromJson(std::string(bytes.begin(), bytes.end()), error);
        if (c && c->name.empty()) c->name = path;
        return c;
      });
}

}  // namespace ax
