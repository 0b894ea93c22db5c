/*
 * Checks boolean flags kept as integers in the preference store, from reading and writing one
 * flag, through arrays stored under indexed keys, to a boot that fills a profile, the skin flags
 * and the house flags. The tests share the main store that the fixture opens on a scratch
 * directory, so a value set directly through store() is what the flag calls then read. Flag writes
 * stay in memory until something flushes them, so a second PrefStore or a restart on the same
 * directory shows what has reached the disk.
 */
#include "game/session/PrefStoreExt.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/game/session/profile_fixture.h"

using Flags = PrefStoreExt;

using PrefStoreExtTest = ProfileTest;

TEST_F(PrefStoreExtTest, OnlyTheStoredIntegerOneReadsAsTrue) {
  struct Case {
    const char* name;
    std::function<void(ax::PrefStore&)> store;
    bool plain;        // GetBool(name)
    bool withDefault;  // GetBool(name, true)
  };
  const Case cases[] = {
      {"one", [](ax::PrefStore& s) { s.setInt("f", 1); }, true, true},
      {"zero", [](ax::PrefStore& s) { s.setInt("f", 0); }, false, false},
      {"two", [](ax::PrefStore& s) { s.setInt("f", 2); }, false, false},
      {"minusOne", [](ax::PrefStore& s) { s.setInt("f", -1); }, false, false},
      {"floatOne", [](ax::PrefStore& s) { s.setFloat("f", 1.0f); }, false, false},
      {"stringOne", [](ax::PrefStore& s) { s.setString("f", "1"); }, false, false},
      {"missing", [](ax::PrefStore&) {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the key left by the previous case; without this, "missing" would find the string "1"
    // stored by "stringOne".
    store().deleteAll();
    c.store(store());
    EXPECT_EQ(Flags::GetBool("f"), c.plain);
    // The default counts only when the key is absent: a stored 2 reads as false even with a
    // default of true.
    EXPECT_EQ(Flags::GetBool("f", true), c.withDefault);
    EXPECT_EQ(Flags::GetBool("f", false), c.plain);
  }
}

TEST_F(PrefStoreExtTest, SetBoolStoresOneOrZeroWithoutAFlush) {
  Flags::SetBool("SaveHouseCollected2", true);
  Flags::SetBool("SaveHouseCollected3", false);
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(store().getInt("SaveHouseCollected2", -1), 1);
  EXPECT_EQ(store().getInt("SaveHouseCollected3", -1), 0);
  {
    ax::PrefStore other(dir.str());
    EXPECT_FALSE(other.hasKey("SaveHouseCollected2")) << "flag writes wait for the next flush";
  }
  UserData{}.Save();  // the next profile save carries them to disk
  ax::PrefStore other(dir.str());
  EXPECT_EQ(other.getInt("SaveHouseCollected2", -1), 1);
  EXPECT_EQ(other.getInt("SaveHouseCollected3", -1), 0);
}

TEST_F(PrefStoreExtTest, FlagKeysAppendTheIndexInDecimal) {
  EXPECT_EQ(Flags::FlagKey(Flags::SKIN_BOUGHT_KEY, 0), "SaveSkinBought0");
  EXPECT_EQ(Flags::FlagKey(Flags::HOUSE_COLLECTED_KEY, 7), "SaveHouseCollected7");
  EXPECT_EQ(Flags::FlagKey(Flags::HOUSE_COLLECTED_KEY, 12), "SaveHouseCollected12");
}

TEST_F(PrefStoreExtTest, LoadingLeavesAFlagWithoutAKeyAsItWas) {
  store().setInt("SaveHouseCollected1", 0);
  store().setInt("SaveHouseCollected2", 1);
  store().setInt("SaveHouseCollected3", 7);
  Flags::HouseFlags flags;
  // Flags 1 to 3 start opposite to what their keys read as, so each change shows: 0 clears flag 1,
  // 1 sets flag 2, and 7 clears flag 3 because it is not 1. The other five have no key and stay
  // true.
  flags.fill(true);
  flags[2] = false;
  Flags::LoadFlags(Flags::HOUSE_COLLECTED_KEY, flags);
  EXPECT_EQ(flags, (Flags::HouseFlags{true, false, true, false, true, true, true, true}));
}

TEST_F(PrefStoreExtTest, AFirstStartOwnsSkinZeroAndWritesOnlyTheSkinKeys) {
  UserData userData;
  // Stale values that the boot must overwrite. LoadFlags leaves a flag without a key alone, so the
  // boot has to clear the arrays itself for the houses to end up false.
  userData.money = -1;
  Flags::SkinFlags skins;
  skins.fill(true);
  Flags::HouseFlags houses;
  houses.fill(true);
  ax::LogCapture log;
  Flags::BootProfile(userData, skins, houses);
  EXPECT_EQ(log.lines().size(), 0u);
  EXPECT_EQ(userData, UserData{});
  EXPECT_EQ(userData.level, 1);
  EXPECT_EQ(userData.money, 100);
  EXPECT_EQ(userData.completedHouse, 1);
  EXPECT_EQ(skins, (Flags::SkinFlags{true, false, false, false, false, false}));
  EXPECT_EQ(houses, Flags::HouseFlags{});

  // What a person sees in the file once the game has closed.
  ax::PrefStore::closeMain();
  EXPECT_EQ(axtest::sqliteShell(dir / "prefs.sqlite", "SELECT key, type, value FROM prefs ORDER BY key;"),
            "SaveSkinBought0|int|1\nSaveSkinBought1|int|0\nSaveSkinBought2|int|0\n"
            "SaveSkinBought3|int|0\nSaveSkinBought4|int|0\nSaveSkinBought5|int|0\n");
}

TEST_F(PrefStoreExtTest, ASecondStartReadsBackTheBoughtSkinAndTheCollectedHouse) {
  UserData userData;
  Flags::SkinFlags skins;
  Flags::HouseFlags houses;
  Flags::BootProfile(userData, skins, houses);
  // Buy skin 3 and collect house 0, as the shop and the progress screen do.
  skins[3] = true;
  Flags::SaveFlags(Flags::SKIN_BOUGHT_KEY, skins);
  userData.totalSkin = 1;
  userData.money = 4000;
  userData.Save();
  houses[0] = true;
  Flags::SaveFlags(Flags::HOUSE_COLLECTED_KEY, houses);
  userData.randomHouse = 1;
  userData.Save();

  restart();
  UserData again;
  // The arrays still hold the values from before the restart, so this read-back relies on the boot
  // clearing them first, as the first-start test checks.
  Flags::BootProfile(again, skins, houses);
  EXPECT_EQ(skins, (Flags::SkinFlags{true, false, false, true, false, false}));
  EXPECT_EQ(houses, (Flags::HouseFlags{true, false, false, false, false, false, false, false}));
  EXPECT_EQ(again, userData);
}

TEST_F(PrefStoreExtTest, SkinZeroIsOwnedEvenWhenItsKeySaysOtherwise) {
  store().setInt("SaveSkinBought0", 0);
  UserData userData;
  Flags::SkinFlags skins;
  Flags::HouseFlags houses;
  Flags::BootProfile(userData, skins, houses);
  EXPECT_TRUE(skins[0]);
  // The boot corrects the stored key as well as the flag in memory.
  EXPECT_EQ(store().getInt("SaveSkinBought0"), 1);
}
