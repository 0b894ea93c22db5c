#pragma once
// A texture a camera draws into: the skin and house previews are 3D models
// turning inside panels. Give a Camera one as its targetTexture and show it in
// an ImageView; the render pass draws such cameras before the main one.
//
// Asset form (".json"): {"kind": "RenderTexture", "width": 512, "height": 512}.
// A camera and an image that name the same path share one texture.
#include <memory>

#include "engine/render/texture.h"

namespace ax {

class RenderTexture : public Texture {
 public:
  static constexpr int kMaxSide = 4096;

  /// A width x height target; sizes outside 1..kMaxSide are refused with an error line (nullptr).
  static std::shared_ptr<RenderTexture> create(int width, int height);

 private:
  RenderTexture(int width, int height) : Texture(width, height, RenderTargetTag{}) {}
};

}  // namespace ax
