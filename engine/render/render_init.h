#pragma once
// The render module's registrations: the renderer's components, its asset kinds and the scene's render settings reset.

namespace ax {

/// Registers the renderer's components, its asset kinds and the scene's render settings reset; ax::initEngine calls it,
/// a second call is harmless.
void initRender();

// Each source's own share, called only by initRender.
void registerRenderAssetKinds();    // render_assets.cpp
void registerTextAssetKinds();      // text_label.cpp
void registerRenderTextureKind();   // render_texture.cpp
void registerRenderSystemResets();  // render_system.cpp
void registerCameraResets();        // camera.cpp

}  // namespace ax
