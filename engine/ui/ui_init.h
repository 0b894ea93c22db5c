#pragma once
// The ui module's registrations: the interface's components and operations, the atlas kind, the animated interface
// properties, the shared faces' reset and the ad card.

namespace ax {

/// Registers the interface's components and operations, the atlas kind, the animated interface properties, the shared
/// faces' reset and the ad card; ax::initEngine calls it, a second call is harmless.
void initUi();

// Each source's own share, called only by initUi.
void registerSpriteAtlasKind();       // sprite_atlas.cpp
void registerUiAnimatedProperties();  // ui_animation.cpp
void registerLabelResets();           // label.cpp
void registerAdCard();                // ad_card.cpp

}  // namespace ax
