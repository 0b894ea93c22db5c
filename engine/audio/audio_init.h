#pragma once
// The audio module's registrations: the audio source and the WAV clip kind.

namespace ax {

/// Registers the audio source and the WAV clip kind; ax::initEngine calls it, a second call is harmless.
void initAudio();

// Each source's own share, called only by initAudio.
void registerWavKind();  // audio_clip.cpp

}  // namespace ax
