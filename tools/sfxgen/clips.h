#pragma once
// The game's sound effects, one recipe each.
#include <string>
#include <vector>

#include "tools/sfxgen/synth.h"

namespace sfx {

struct Clip {
  std::string name;  // resource name; the file is name + ".wav"
  Track samples;
  bool loop = false;  // true: the last sample leads straight back into the first
};

/// Renders every effect, in sound-slot order.
std::vector<Clip> renderAll();

}  // namespace sfx
