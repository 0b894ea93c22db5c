#pragma once
// The game's music: one light, cheerful loop that plays under the effects.
#include "tools/sfxgen/clips.h"

namespace sfx {

/// The background track, "Theme": a seamless loop, mono at the effects' rate.
Clip renderMusic();

}  // namespace sfx
