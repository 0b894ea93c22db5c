// sfxgen AUDIODIR: writes the game's sound effects into AUDIODIR/SFX and its music into
// AUDIODIR/BGM, as 16-bit mono WAV files. The output depends on nothing but this source, so the
// checked-in clips can be compared byte for byte with a fresh run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/audio/audio_clip.h"
#include "game/app/GameInit.h"
#include "tools/sfxgen/clips.h"
#include "tools/sfxgen/music.h"

namespace {

bool write(const std::filesystem::path& dir, const sfx::Clip& clip, size_t& total) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "sfxgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = ax::encodeWav(sfx::quantize(clip.samples), sfx::kRate, 1);
  const std::filesystem::path file = dir / (clip.name + ".wav");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "sfxgen: cannot write %s\n", file.c_str());
    return false;
  }
  total += bytes.size();
  std::printf("%-16s %6.3f s%s\n", clip.name.c_str(), static_cast<double>(clip.samples.size()) / sfx::kRate,
              clip.loop ? "  (loop)" : "");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfxgen AUDIODIR   (writes AUDIODIR/SFX and AUDIODIR/BGM)\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  size_t total = 0;
  for (const sfx::Clip& clip : sfx::renderAll())
    if (!write(dir / "SFX", clip, total)) return 1;
  if (!write(dir / "BGM", sfx::renderMusic(), total)) return 1;
  std::printf("%zu bytes\n", total);
  return 0;
}
