#pragma once
// Music tracks, by their slot in the sound service's music list.
enum class BGM { THEME = 0 };
