#pragma once
// The assets module's registrations: the store's per-world reset and the asset kinds of the scene's types.

namespace ax {

/// Registers the store's per-world reset and the asset kinds of the scene's types; ax::initEngine calls it, a second
/// call is harmless.
void initAssets();

// Each source's own share, called only by initAssets.
void registerAssetStoreResets();  // asset_store.cpp
void registerAnimationKind();     // asset_kinds.cpp

}  // namespace ax
