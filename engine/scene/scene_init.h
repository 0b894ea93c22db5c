#pragma once
// The scene module's registrations: the scene's own components.

namespace ax {

/// Registers the scene's own components; ax::initEngine calls it, a second call is harmless.
void initScene();

}  // namespace ax
