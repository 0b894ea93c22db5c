/*
 * Makes render textures of a checked size, either directly or from a JSON asset. The registered
 * loader validates the document, then calls the same create function, so both paths keep one size
 * limit.
 */
#include "engine/render/render_texture.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/render_init.h"

namespace ax {

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    log::error("RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) + " refused (1-" +
               std::to_string(kMaxSide) + ")");
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<RenderTexture>(new RenderTexture(width, height));
}

void registerRenderTextureKind() {
  AssetStore::registerKind<RenderTexture>(
      ".json", "RenderTexture", [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
        // With exceptions off, malformed text gives a discarded value, which is no object and
        // fails the next check.
        nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        std::shared_ptr<RenderTexture> t;
        if (!doc.is_object()) {
          error = "not a JSON object";
          return t;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
          if (it.key() != "kind" && it.key() != "width" && it.key() != "height") {
            error = "unknown member '" + it.key() + "'";
            return t;
          }
        // A missing, quoted or fractional side becomes 0, which the range check refuses; even
        // 512.0 fails.
        auto side = [&](const char* key) {
          return doc.contains(key) && doc[key].is_number_integer() ? doc[key].get<int>() : 0;
        };
        int w = side("width"), h = side("height");
        // Checked before create, which only logs, so the reason also reaches error.
        if (w < 1 || h < 1 || w > RenderTexture::kMaxSide || h > RenderTexture::kMaxSide) {
          error = "\"width\" and \"height\" must be whole numbers from 1 to " + std::to_string(RenderTexture::kMaxSide);
          return t;
        }
        t = RenderTexture::create(w, h);
        return t;
      });
}

}  // namespace ax
