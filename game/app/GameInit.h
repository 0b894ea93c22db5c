#pragma once
// The game's init: the engine's, then every game component and the game's per-world resets.
// The executable, the tools, the benchmarks and the test main call InitGame before their first
// world; a second call is harmless.

/// Registers every game component class with the engine's registry (the list in GameInit.cpp:
/// a component left out of it is unknown to templates).
void RegisterGameComponents();

/// ax::initEngine, RegisterGameComponents, the services' per-world resets, the sound
/// settings' store and what the ad network's card shows.
void InitGame();
