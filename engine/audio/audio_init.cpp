/*
 * Registers the audio component and the WAV kind once; later calls return early.
 */
#include "engine/audio/audio_init.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/registry.h"

namespace ax {

void initAudio() {
  static bool done = false;
  if (done) return;
  done = true;
  registerComponent<AudioSource>();
  registerWavKind();
}

}  // namespace ax
