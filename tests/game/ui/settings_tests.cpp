// The sound, music and vibration switches of the settings and pause panels: applied at once,
// stored, and shown the same on both panels after a restart.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/platform/haptics.h"
#include "engine/ui/image_view.h"
#include "engine/ui/toggle.h"
#include "game/av/AudioManager.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISettings.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

class SwitchesTest : public GameTest {
 protected:
  bool effectsMuted() {
    AudioManager* a = AudioManager::Instance().get();
    return a->audioSourceSFX->mute && a->audioSourceBuild->mute;
  }
  bool effectsUnmuted() {
    AudioManager* a = AudioManager::Instance().get();
    return !a->audioSourceSFX->mute && !a->audioSourceBuild->mute;
  }
  void openSettings() {
    tap(ui->uiMenu->settings->gameObject());
    frames(1);
    ASSERT_EQ(ui->currState, UISTATE::SETTINGS);
  }
  void closeSettings() {
    tap(ui->uiSettings->accept->gameObject());
    seconds(0.6f);
    ASSERT_FALSE(ui->settings->activeSelf());
  }
  void pauseARun() {
    tap(ui->uiMenu->play->gameObject());
    frames(1);
    tap(ui->uiGameplay->pause->gameObject());
    ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  }
  UISettings::ToggleData& settingsEntry(size_t i) { return ui->uiSettings->toggleData[i]; }
  UIPause::ToggleData& pauseEntry(size_t i) { return ui->uiPause->toggleData[i]; }
};

TEST_F(SwitchesTest, BothStoredOnAtBootRunNoHandlerAndMuteNothing) {
  boot();
  EXPECT_TRUE(gm->Sound());
  EXPECT_TRUE(gm->Vibrate());
  EXPECT_TRUE(effectsUnmuted());
  EXPECT_TRUE(ax::Haptics::enabled());
  EXPECT_EQ(ax::Haptics::pulseCount(), 0u) << "the boot gives no pulse";
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(settingsEntry(i).toggle->isOn);
    EXPECT_EQ(settingsEntry(i).backgroundOn->alpha(), 1.0f);
    EXPECT_EQ(settingsEntry(i).handleOn->alpha(), 1.0f);
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(pauseEntry(i).toggle->isOn) << pauseEntry(i).name;
}

TEST_F(SwitchesTest, SoundAndVibrationOffApplyAtOnceAndStayOffAfterARestart) {
  boot();
  openSettings();
  uint64_t pulses = ax::Haptics::pulseCount();
  tap(settingsEntry(0).toggle->gameObject());
  EXPECT_FALSE(settingsEntry(0).toggle->isOn);
  EXPECT_TRUE(effectsMuted()) << "every effect at once";
  EXPECT_FALSE(gm->Sound());
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1) << "the open panel's switch gives its pulse";
  seconds(0.35f);
  EXPECT_EQ(settingsEntry(0).backgroundOn->alpha(), 0.0f);
  EXPECT_EQ(settingsEntry(0).handleOn->alpha(), 0.0f);

  // Vibration off: its own pulse still comes, then every pulse is dropped.
  tap(settingsEntry(1).toggle->gameObject());
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 2);
  EXPECT_FALSE(ax::Haptics::enabled());
  EXPECT_FALSE(gm->Vibrate());
  closeSettings();
  uint64_t dropped = ax::Haptics::pulseCount();
  tap(ui->uiMenu->play->gameObject());
  seconds(0.2f);
  EXPECT_EQ(ax::Haptics::pulseCount(), dropped) << "the play button's pulse is dropped";

  // Another start of the app on the same saves.
  start();
  boot();
  EXPECT_FALSE(gm->Sound());
  EXPECT_FALSE(gm->Vibrate());
  EXPECT_TRUE(effectsMuted()) << "the stored sound switch applies at boot";
  EXPECT_FALSE(ax::Haptics::enabled());
  EXPECT_EQ(ax::Haptics::pulseCount(), 0u);
  EXPECT_FALSE(settingsEntry(0).toggle->isOn);
  EXPECT_FALSE(settingsEntry(1).toggle->isOn);
  seconds(0.35f);
  EXPECT_EQ(settingsEntry(0).handleOn->alpha(), 0.0f) << "shown off, as stored";

  // And back on: the pulse of switching it on is not given, the next press gives one.
  openSettings();
  tap(settingsEntry(1).toggle->gameObject());
  EXPECT_EQ(ax::Haptics::pulseCount(), 0u);
  EXPECT_TRUE(ax::Haptics::enabled());
  tap(settingsEntry(0).toggle->gameObject());
  EXPECT_EQ(ax::Haptics::pulseCount(), 1u);
  EXPECT_TRUE(effectsUnmuted());
  EXPECT_TRUE(gm->Sound());
}

TEST_F(SwitchesTest, EachPauseSwitchDrivesItsOwnPreference) {
  boot();
  pauseARun();
  // Music: stored through the sound service; the settings switches do not move.
  tap(pauseEntry(1).toggle->gameObject());
  EXPECT_FALSE(gm->BGM());
  EXPECT_TRUE(settingsEntry(0).toggle->isOn);
  EXPECT_TRUE(settingsEntry(1).toggle->isOn) << "not the vibration switch of the settings";
  EXPECT_TRUE(gm->Sound());
  EXPECT_TRUE(gm->Vibrate());
  EXPECT_TRUE(ax::Haptics::enabled());
  // Vibration: the settings panel's vibration switch, which applies and stores it.
  tap(pauseEntry(2).toggle->gameObject());
  EXPECT_FALSE(settingsEntry(1).toggle->isOn);
  EXPECT_FALSE(gm->Vibrate());
  EXPECT_FALSE(ax::Haptics::enabled());
  EXPECT_TRUE(settingsEntry(0).toggle->isOn);
  // Sound: the settings panel's sound switch.
  tap(pauseEntry(0).toggle->gameObject());
  EXPECT_FALSE(settingsEntry(0).toggle->isOn);
  EXPECT_FALSE(gm->Sound());
  EXPECT_TRUE(effectsMuted());
  // The knobs slide on real time, while the game is stopped.
  seconds(0.35f);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(pauseEntry(i).handle->anchoredPosition.x, -UIPause::kHandleX) << pauseEntry(i).name;
    EXPECT_EQ(pauseEntry(i).backgroundOn->alpha(), 0.0f) << pauseEntry(i).name;
  }
  // And so do the hidden settings panel's, which the pause switches set: a fade of its own left
  // waiting for the game's time kept the interface busy for as long as the pause lasted.
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(settingsEntry(i).handleOn->alpha(), 0.0f) << settingsEntry(i).name;
    EXPECT_EQ(settingsEntry(i).backgroundOn->alpha(), 0.0f) << settingsEntry(i).name;
  }

  // After a restart both panels show what was stored.
  start();
  boot();
  EXPECT_FALSE(settingsEntry(0).toggle->isOn);
  EXPECT_FALSE(settingsEntry(1).toggle->isOn);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(pauseEntry(i).toggle->isOn) << pauseEntry(i).name;
  pauseARun();
  seconds(0.35f);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(pauseEntry(i).handle->anchoredPosition.x, -UIPause::kHandleX) << pauseEntry(i).name;
}

TEST_F(SwitchesTest, APauseOpeningShowsWhatTheSettingsChangedSinceTheBoot) {
  boot();
  openSettings();
  tap(settingsEntry(0).toggle->gameObject());
  closeSettings();
  pauseARun();
  EXPECT_FALSE(pauseEntry(0).toggle->isOn);
  EXPECT_TRUE(pauseEntry(2).toggle->isOn);
  EXPECT_TRUE(effectsMuted()) << "showing it changed nothing";
  EXPECT_FALSE(gm->Sound());
}

}  // namespace
