#pragma once
// The engine's one init: every module registers its components, asset kinds, field readers and
// per-world resets, in the order of the include table (docs/ARCHITECTURE.md). Call it once before
// the first world; a second call is harmless.

namespace ax {

/// Registers every engine module (scene, assets, platform, physics, audio, render, ui).
void initEngine();

}  // namespace ax
