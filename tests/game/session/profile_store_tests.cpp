// The profile's one writer on its own, without a session: each whole operation is on disk when it
// returns (a second reader of the file sees all of it), and the store holds what a win has earned
// while the profile on show keeps its timeline.
#include "game/session/ProfileStore.h"

#include <gtest/gtest.h>

#include "tests/game/session/profile_fixture.h"

namespace {

class ProfileStoreTest : public ProfileTest {
 protected:
  PrefStoreExt::SkinFlags skins{};
  PrefStoreExt::HouseFlags houses{};
  ProfileStore profile{skins, houses};

  // What another program reading the file finds now: flushed writes only.
  UserData onDisk() {
    ax::PrefStore reader(dir.str());
    auto d = UserData::FromJson(reader.getString(PrefStoreExt::DATA_KEY));
    EXPECT_TRUE(d.has_value()) << "no profile on disk";
    return d.value_or(UserData{});
  }
  int intOnDisk(const std::string& key, int missing = -1) {
    ax::PrefStore reader(dir.str());
    return reader.getInt(key, missing);
  }
};

TEST_F(ProfileStoreTest, EachWholeOperationIsOnDiskWhenItReturns) {
  profile.Boot();
  profile.Store(&UserData::money, 9000);
  profile.UnlockSkin(3, 4000, 1);
  UserData disk = onDisk();
  EXPECT_EQ(disk.money, 5000);
  EXPECT_EQ(disk.totalSkin, 1);
  EXPECT_EQ(disk.skinUsed, 3);
  EXPECT_EQ(intOnDisk("SaveSkinBought3"), 1) << "the flag goes with the coins it cost";
  EXPECT_TRUE(skins[3]);

  profile.Store(&UserData::savedWood, 40);
  profile.BankLoss(50);
  EXPECT_EQ(onDisk().savedWood, 0);
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), 50) << "owed in the same write";
  profile.CreditPayout(50);
  EXPECT_EQ(onDisk().money, 5050);
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), -1) << "nothing owed: the key is gone";
}

TEST_F(ProfileStoreTest, AWinIsStoredWholeWhileTheLevelOnShowWaitsForItsAdvance) {
  profile.Boot();
  profile.Store(&UserData::savedWood, 60);
  profile.BankWin(15, true, 300, 70);
  UserData disk = onDisk();
  EXPECT_EQ(disk.level, 2);
  EXPECT_EQ(disk.completedHouse, 2);
  EXPECT_EQ(disk.savedWood, 5) << "75 wood, less the house of the collection it fills";
  EXPECT_EQ(disk.randomHouse, 1);
  EXPECT_EQ(intOnDisk("SaveHouseCollected0"), 1);
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), 300);
  EXPECT_EQ(profile.Shown().level, 1) << "shown when the sequence advances it";
  EXPECT_EQ(profile.Shown().savedWood, 75) << "the progress screen counts up to it";
  EXPECT_EQ(profile.HouseAhead(), 0);

  profile.AdvanceLevel();
  EXPECT_EQ(profile.Shown().level, 2);
  EXPECT_EQ(onDisk().level, 2) << "the advance shows the level the store holds";
  profile.CollectHouse(0, 70);
  EXPECT_EQ(profile.Shown(), profile.Stored());
  EXPECT_EQ(onDisk(), profile.Shown());
  EXPECT_TRUE(houses[0]);
}

}  // namespace
