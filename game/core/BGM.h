#pragma once
// Music tracks. There are none yet; the type exists for the music operation.
enum class BGM {};
