// What a player hears, captured through SDL's disk audio driver while the real game plays: the
// music under a whole run's effects, never a clipped sample, and no music once the pause panel's
// music switch is off (the stored switch keeping it off at the next start). The game is stepped
// no faster than the device mixes, so the capture keeps the run's own timing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "game/av/AudioManager.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UIWin.h"
#include "tests/game/ui/game_fixture.h"

namespace {

constexpr double kRate = 44100;
constexpr long kWindow = 11025;  // a quarter of a second

class RunSoundTest : public axtest::GameTest {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("ax_run_sound_" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);  // mixes about five times faster than real time
    ax::LogCapture quiet;
    opened_ = ax::Audio::open(false);
    GameTest::SetUp();
  }
  void TearDown() override {
    app.reset();
    ax::Audio::close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  long written() const {
    std::error_code ec;
    auto bytes = std::filesystem::file_size(path_, ec);
    return ec ? 0 : static_cast<long>(bytes / (2 * static_cast<size_t>(ax::Audio::deviceChannels())));
  }
  // One frame of the game, then as long as it takes the device to mix up to the game's clock.
  void frame() {
    GameTest::frames(1);
    const long due = static_cast<long>((ax::Time::unscaledTime() - clock0_) * kRate);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (written() < due && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void play(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) frame();
  }
  void tapNow(ax::GameObject* element) {
    tap(element);
    frame();
  }
  // The first channel of everything written so far.
  std::vector<int> capture() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t stride = 2 * static_cast<size_t>(ax::Audio::deviceChannels());
    std::vector<int> left;
    for (size_t i = 0; i + stride <= bytes.size(); i += stride) {
      int16_t s;
      std::memcpy(&s, bytes.data() + i, 2);
      left.push_back(s);
    }
    return left;
  }
  static double rms(const std::vector<int>& s, long from, long to) {
    double e = 0;
    for (long i = from; i < to; ++i) e += double(s[size_t(i)]) * s[size_t(i)];
    return std::sqrt(e / double(std::max(1L, to - from)));
  }

  std::filesystem::path path_;
  bool opened_ = false;
  double clock0_ = 0;
};

TEST_F(RunSoundTest, ARunHasMusicUnderItsEffectsNeverClipsAndTheMusicSwitchSilencesIt) {
  ASSERT_TRUE(opened_) << "the disk audio driver did not open";
  clock0_ = ax::Time::unscaledTime();
  for (int f = 0; f < 600 * 60 && !ui->isFinishLoading; ++f) frame();
  ASSERT_TRUE(ui->isFinishLoading);
  gm = GameManager::Instance().get();
  AudioManager* audio = AudioManager::Instance().get();
  ASSERT_TRUE(audio->audioSourceBGM->isPlaying()) << "the music starts with the menu";
  // The device mixes on its own thread and may be ahead of the game or starved by a busy machine:
  // what it writes from here on was mixed with the music playing. The menu's music alone is
  // measured in the second it writes next, however long that takes.
  const long musicAt = written();
  play(1);
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       written() < musicAt + long(kRate) && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(written(), musicAt + long(kRate)) << "the device stopped writing";

  // Thirty seconds from the press of play: the run, its finish, the win screen and its coin fly
  // (six coins landing one after another), the progress screen.
  tapNow(ui->uiMenu->play->gameObject());
  const long runAt = written();
  for (int f = 0; f < 30 * 60 && ui->currState != UISTATE::WIN; ++f) frame();
  ASSERT_EQ(ui->currState, UISTATE::WIN) << "level 1 is won without steering";
  play(0.5f);
  tapNow(ui->uiWin->cont->gameObject());
  play(std::max(1.0f, 30.0f - float(written() - runAt) / float(kRate)));
  const long runEnd = written();
  ASSERT_GE(runEnd - runAt, long(30 * kRate) - kWindow);

  // The next run, paused: the music switch off, and the run goes on to its end.
  ASSERT_EQ(ui->currState, UISTATE::PROGRESS_SKIN);
  bool tapped = false;
  for (int f = 0; f < 10 * 60 && !tapped; ++f) {
    for (auto& b : ui->uiProgress->cont)
      if (!tapped && b && b->gameObject()->activeInHierarchy() && b->interactable && !ui->Blocked()) {
        tap(b->gameObject());
        tapped = true;
      }
    frame();
  }
  for (int f = 0; f < 10 * 60 && (ui->currState != UISTATE::MENU || ui->Blocked()); ++f) frame();
  ASSERT_EQ(ui->currState, UISTATE::MENU);
  play(1);
  tapNow(ui->uiMenu->play->gameObject());
  play(2);
  tapNow(ui->uiGameplay->pause->gameObject());
  play(0.5f);
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  tapNow(ui->uiPause->toggleData[1].toggle->gameObject());
  EXPECT_FALSE(gm->BGM());
  const long offAt = written();
  play(2);
  const long pausedEnd = written();
  tapNow(ui->uiPause->resume->gameObject());
  play(10);
  const std::vector<int> out = capture();
  ASSERT_GE(long(out.size()), pausedEnd);

  // Never a clipped sample, however the effects pile up.
  long clipped = 0;
  int peak = 0;
  for (int v : out) {
    clipped += v >= 32767 || v <= -32767;
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_EQ(clipped, 0);
  // The music plays under the whole run: no quarter second of it is silent.
  double quietest = 1e9, loudest = 0;
  for (long w = runAt; w + kWindow <= runEnd; w += kWindow) {
    const double level = rms(out, w, w + kWindow);
    quietest = std::min(quietest, level);
    loudest = std::max(loudest, level);
  }
  EXPECT_GT(quietest, 300.0) << "a silent stretch in the run";
  // Under the effects: the menu's music alone is softer than the run's loudest moments.
  const double music = rms(out, musicAt + kWindow, musicAt + kWindow + long(kRate) / 2);
  EXPECT_GT(music, 300.0);
  EXPECT_GT(loudest, 1.5 * music) << "the effects stand out over the music";
  // Switched off: the pause panel is silent, and the run after it is silent between its effects.
  const long settled = offAt + kWindow;  // what was mixed before the switch
  for (long i = settled; i < pausedEnd; ++i) ASSERT_EQ(out[size_t(i)], 0) << "music at " << (i - offAt) / kRate << " s";
  long silentWindows = 0, windows = 0;
  for (long w = pausedEnd + long(4 * kRate); w + kWindow <= long(out.size()); w += kWindow, ++windows)
    silentWindows += std::all_of(out.begin() + w, out.begin() + w + kWindow, [](int v) { return v == 0; });
  EXPECT_GT(silentWindows, windows / 4) << "no music in the resumed run";
  std::printf("[ sound    ] peak %d (%.1f dBFS), clipped %ld, music alone %.0f rms, run %.0f..%.0f rms\n", peak,
              20 * std::log10(std::max(1, peak) / 32767.0), clipped, music, quietest, loudest);

  // The switch is stored: the next start keeps the music off.
  app.reset();
  start();
  boot();
  EXPECT_TRUE(AudioManager::Instance()->audioSourceBGM->mute);
  EXPECT_TRUE(AudioManager::Instance()->audioSourceBGM->isPlaying()) << "playing, silenced";
}

}  // namespace
