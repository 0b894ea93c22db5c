#pragma once
// The physics module's registrations: the colliders and the rigid body.

namespace ax {

/// Registers the colliders and the rigid body; ax::initEngine calls it, a second call is harmless.
void initPhysics();

}  // namespace ax
