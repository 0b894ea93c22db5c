// The asset kinds the engine knows, by file ending.
#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip.h"

namespace ax {
namespace {
const bool registered = [] {
  AssetStore::registerKind<AudioClip>(
      ".wav", "", [](const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
        auto clip = AudioClip::fromWav(bytes, path.substr(path.find_last_of('/') + 1));
        if (!clip) error = "not a readable WAV file";
        return clip;
      });
  return true;
}();
}  // namespace
}  // namespace ax
