#pragma once
// The game as the kill tests play it: booted in a child role on a profile folder the parent has
// written, and what the folder holds once the child is gone, read straight from the store and as
// the next start of the game finds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"

namespace axtest {

/// How the child starts the game.
struct ChildGame {
  uint64_t seed = 1;
  bool startRun = false;     // straight into a run, past the menu
  bool touchScreen = false;  // a 540x960 screen, for presses fed at the widgets' centres
};

/// Child side: boots the game on the profile folder as the executable does (quiet, the real
/// assets, seeded, silent audio, headless) and returns play(world)'s exit code; 3 when the store
/// will not open, 4 when the world will not build.
template <class Play>
int playGameInChild(const std::string& dir, const ChildGame& how, Play play) {
  ax::log::setQuiet(true);
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  if (!ax::PrefStore::openMain(dir)) return 3;
  ax::Random::seed(how.seed);
  ax::Audio::open(true);
  int rc = 4;
  {
    ax::World world(ax::WorldOptions{true});
    if (how.touchScreen) ax::Input::feedScreenSize({540, 960});
    GameOptions options;
    options.headless = true;
    options.startRun = how.startRun;
    if (Game::BuildWorld(world, options)) rc = play(world);
  }
  ax::Audio::close();
  ax::PrefStore::closeMain();
  return rc;
}

/// Writes the profile a child starts from into the folder's store.
inline void writeStartProfile(const std::string& dir, const UserData& profile) {
  ax::PrefStore s(dir);
  s.setString(PrefStoreExt::DATA_KEY, profile.ToJson());
  ASSERT_TRUE(s.flush());
}

/// What the folder's store holds, read as it lies on disk.
struct Stored {
  UserData profile;                            // a default one when there is none to read
  int owed = 0;                                // coins owed beside it
  int houses[PrefStoreExt::HOUSE_COUNT] = {};  // the collection's flags (-1: no key)
  int skins[PrefStoreExt::SKIN_COUNT] = {};    // the skins bought (0 when there is no key)
};

inline Stored readStored(const std::string& dir) {
  ax::LogCapture quiet;
  ax::PrefStore s(dir);
  Stored out;
  out.profile = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
  out.owed = s.getInt(PrefStoreExt::PAYOUT_KEY, 0);
  for (int i = 0; i < PrefStoreExt::HOUSE_COUNT; ++i)
    out.houses[i] = s.getInt(PrefStoreExt::FlagKey(PrefStoreExt::HOUSE_COLLECTED_KEY, i), -1);
  for (int i = 0; i < PrefStoreExt::SKIN_COUNT; ++i)
    out.skins[i] = s.getInt(PrefStoreExt::FlagKey(PrefStoreExt::SKIN_BOUGHT_KEY, i), 0);
  return out;
}

/// What a start of the game on the folder plays with, once its menu is up.
struct Booted {
  UserData profile;
  int money = 0;
  int owed = 0;  // coins still owed after the start
  PrefStoreExt::HouseFlags houses{};
};

/// Boots the game on the folder in this process as the executable does, and puts the asset root
/// and the main store back afterwards.
inline Booted bootGame(const std::string& dir) {
  ax::LogCapture quiet;
  std::string root = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::AssetStore::clearCache();
  EXPECT_TRUE(ax::PrefStore::openMain(dir));
  Booted b;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    EXPECT_TRUE(Game::BuildWorld(world, options));
    world.runFor(2.5f);
    auto gm = GameManager::Instance();
    b.profile = gm->Profile();
    b.money = gm->Money();
    b.owed = gm->PayoutOwed();
    b.houses = gm->houseCollected;
    ax::AssetStore::drain();
  }
  ax::PrefStore::closeMain();
  ax::PrefStore::main().deleteAll();
  ax::AssetStore::clearCache();
  ax::AssetStore::setRoot(root);
  return b;
}

}  // namespace axtest
