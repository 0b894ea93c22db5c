/*
 * Loads the game's sound clips into numbered slots and plays them through three audio sources, one
 * each for effects, music and construction. An enum value, its place in a name table and its
 * clip's slot are the same number, so the tables must keep the enums' order. Preload has to run
 * first: until it has created the sources and filled a slot, requests for that effect or music
 * track return silently.
 */
#include "game/av/AudioManager.h"

#include <array>

#include "engine/assets/asset_store.h"
#include "engine/scene/registry_fields.h"
#include "game/core/Const.h"
#include "game/core/PreLoader.h"

AX_REGISTER(AudioManager)

std::string AudioManager::SBSFX(int tag) {
  // Tag 2 gives "Coin", so slot 2 of SFXClip is loaded from SFX_PATH + "Coin".
  static const std::array<const char*, Const::TOTAL_SFX> names = {
      "Accept",    "Buy",   "Coin",         "Decline",      "Win",          "Lose",  "GetSkin",
      "Random",    "Crash", "Disassemble",  "Finish_Cheer", "Finish_Line",  "Merge", "Punch",
      "PlayerDie", "Axe",   "Construction", "Stomping",     "MonsterScream"};
  if (tag < 0 || tag >= static_cast<int>(names.size())) return "";
  return names[static_cast<size_t>(tag)];
}

std::string AudioManager::SBBGM(int tag) {
  static const std::array<const char*, Const::TOTAL_BGM> names = {"Theme"};
  if (tag < 0 || tag >= static_cast<int>(names.size())) return "";
  return names[static_cast<size_t>(tag)];
}

ax::Task AudioManager::Preload() {
  ax::GameObject* go = gameObject();
  audioSourceSFX = go->addComponent<ax::AudioSource>();
  audioSourceBGM = go->addComponent<ax::AudioSource>();
  audioSourceBuild = go->addComponent<ax::AudioSource>();
  audioSourceSFX->playOnAwake = false;
  audioSourceBGM->playOnAwake = false;
  audioSourceBGM->volume = MUSIC_VOLUME;

  // Sized before any load starts, because the callbacks below write by index; a slot stays null
  // until its clip arrives.
  SFXClip.assign(Const::TOTAL_SFX, nullptr);
  BGMClip.assign(Const::TOTAL_BGM, nullptr);
  // The files are read in the background ahead of the loads, which still run one after another.
  for (int i = 0; i < Const::TOTAL_SFX && !SBSFX(i).empty(); ++i)
    ax::AssetStore::prefetch<ax::AudioClip>(Const::SFX_PATH + SBSFX(i));
  for (int i = 0; i < Const::TOTAL_BGM && !SBBGM(i).empty(); ++i)
    ax::AssetStore::prefetch<ax::AudioClip>(Const::BGM_PATH + SBBGM(i));

  // The preload may be awaited by another component's task; the service may go meanwhile.
  ax::Ref<AudioManager> self = this;
  co_await ax::NextFixedStep{};
  for (int i = 0; i < Const::TOTAL_SFX; ++i) {
    std::string name = SBSFX(i);
    if (name.empty()) break;
    co_await PreLoader::LoadAudio(Const::SFX_PATH + name, [self, i](std::shared_ptr<ax::AudioClip> clip) {
      if (AudioManager* m = self.get()) m->SFXClip[static_cast<size_t>(i)] = std::move(clip);
    });
    // Once the service is gone the task ends here, before it asks for more clips.
    if (!self) co_return;
  }
  for (int i = 0; i < Const::TOTAL_BGM; ++i) {
    std::string name = SBBGM(i);
    if (name.empty()) break;
    co_await PreLoader::LoadAudio(Const::BGM_PATH + name, [self, i](std::shared_ptr<ax::AudioClip> clip) {
      if (AudioManager* m = self.get()) m->BGMClip[static_cast<size_t>(i)] = std::move(clip);
    });
    if (!self) co_return;
  }
}

void AudioManager::PlaySFX(SFX sfx) {
  int i = static_cast<int>(sfx);
  if (i < 0 || i >= static_cast<int>(SFXClip.size()) || !audioSourceSFX) return;
  const std::shared_ptr<ax::AudioClip>& clip = SFXClip[static_cast<size_t>(i)];
  if (!clip) return;
  audioSourceSFX->playOneShot(clip, 1.0f);
}

void AudioManager::PlayConstruct(bool act) {
  ax::AudioSource* build = audioSourceBuild.get();
  if (!build) return;
  if (act) {
    build->loop = true;
    size_t slot = static_cast<size_t>(SFX::BUILD);
    // With no slot to read, the clip is cleared rather than left at an earlier one.
    build->clip = slot < SFXClip.size() ? SFXClip[slot] : nullptr;
    build->play();
  } else {
    build->stop();
  }
}

void AudioManager::MuteSound(bool sound) {
  if (audioSourceSFX) audioSourceSFX->mute = sound;
  if (audioSourceBuild) audioSourceBuild->mute = sound;
  // The flag means muted but the stored value means on: MuteSound(true) mutes both sources and
  // stores false.
  if (storeSound) storeSound(!sound);
}

void AudioManager::MuteBGM(bool sound) {
  ApplyMusicSetting(!sound);
  if (storeMusic) storeMusic(!sound);
}

void AudioManager::ApplyMusicSetting(bool on) {
  if (audioSourceBGM) audioSourceBGM->mute = !on;
}

void AudioManager::PlayBGM(BGM bgm) {
  // A negative value would wrap to a huge index here, so the single upper bound check rejects it
  // too.
  size_t i = static_cast<size_t>(bgm);
  if (!audioSourceBGM || BGMClip.empty() || i >= BGMClip.size() || !BGMClip[i]) return;
  audioSourceBGM->loop = true;
  audioSourceBGM->clip = BGMClip[i];
  audioSourceBGM->play();
}
