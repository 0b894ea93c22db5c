#pragma once
// The platform module's registrations: the per-world resets of the platform's services.

namespace ax {

/// Registers the per-world resets of the platform's services; ax::initEngine calls it, a second call is harmless.
void initPlatform();

// Each source's own share, called only by initPlatform.
void registerScreenResets();       // screen.cpp
void registerStartupResets();      // startup.cpp
void registerApplicationResets();  // application.cpp
void registerAdsResets();          // ads.cpp
void registerSocialResets();       // social.cpp
void registerHapticsResets();      // haptics.cpp

}  // namespace ax
