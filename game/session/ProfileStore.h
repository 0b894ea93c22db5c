#pragma once
// The one writer of the saved profile: the player's record ("_data"), the coins owed
// (PrefStoreExt::PAYOUT_KEY) and the skin and house flags. The session (GameManager) owns it and
// forwards its properties and operations here; nothing else writes the profile, and every
// operation below reaches the store whole, in one flush.
//
// A finished run reaches the store in one step. At the finish line one write holds all it earns:
// the saved wood, the house count, the next level and the payout, owed until a coin fly credits it
// (CreditPayout) or the next boot does. What the game shows keeps the finish sequence's timeline:
// the level on show advances 4.5 or 8.5 s later (AdvanceLevel). Until then every save writes the
// level the win has earned, never the one on show, so a kill at any moment neither pays twice nor
// loses anything. A win whose saved wood fills the progress bar stores the house it adds to the
// collection in the same write (its flag, the next house, the wood it costs taken off, the bar
// empty again); the progress screen shows it later (CollectHouse), and a stage load catches up if
// it never did.
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"

class ProfileStore {
 public:
  /// The flag sets live in the session's fields (GameManager::skinBought, houseCollected).
  ProfileStore(PrefStoreExt::SkinFlags& skinBought, PrefStoreExt::HouseFlags& houseCollected);
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // --- what is shown and what is stored
  /// The profile as the game shows it.
  const UserData& Shown() const { return shown_; }
  /// The profile as the store holds it: Shown() with what a finished run has earned and the
  /// timeline not yet shown (the next level, the house ahead).
  UserData Stored() const;
  /// The house flags as the store holds them: the session's with the house ahead.
  PrefStoreExt::HouseFlags StoredHouses() const;
  /// Coins owed: the payouts of finished runs and granted bonuses not yet credited.
  int PayoutOwed() const { return payoutOwed_; }
  /// The house a finished win has stored and the progress screen not yet shown; -1 when none.
  int HouseAhead() const { return houseAhead_; }
  /// Levels won and stored that the level on show does not count yet.
  int LevelAhead() const { return levelAhead_; }
  /// The house the next full progress bar adds: the house ahead, else randomHouse while it names
  /// an unbuilt house, else the first unbuilt one; -1 when all are built.
  int NextCollectionHouse() const;

  // --- the boot
  /// Reads the profile and both flag sets (skin 0 owned, the skin flags written back) and credits
  /// what a killed session left owed, in one write when there was any.
  void Boot();

  // --- whole operations, each one write
  /// One field of the profile (a setting, the balance, the level...), then the whole profile.
  void Store(bool UserData::*field, bool value);
  void Store(int32_t UserData::*field, int32_t value);
  void Store(float UserData::*field, float value);
  /// A lost run: the saved wood is gone and its consolation is owed.
  void BankLoss(int consolation);
  /// A won run at the finish line: the wood the runner carried joins the saved wood, a built house
  /// counts, the payout is owed, one level is won, and the house its wood earns is stored ahead.
  void BankWin(int carriedWood, bool builtHouse, int payout, int woodNeeded);
  /// The level on show advances: after a win it shows the level the store holds already.
  void AdvanceLevel();
  /// A level won and stored whose advance was never shown (its sequence was stopped): shown now,
  /// nothing written (the store holds it).
  void ShowLevelAhead();
  /// One coin of a coin fly lands: money + coins (held at the int range) and as much off the
  /// payout owed.
  void CreditPayout(int coins);
  /// Coins granted beyond a run's payout (a rewarded video's bonus) are owed until credited.
  void OwePayout(int coins);
  /// A skin bought for price and worn: its flag, the balance, the count of skins bought
  /// (totalSkin) and the skin worn.
  void UnlockSkin(int skin, int price, int totalSkin);
  /// The progress bar is full: house id joins the collection, randomHouse moves past it, the wood
  /// it costs (woodNeeded, or what the win stored) comes off and the bar starts from 0. For the
  /// house ahead it only shows what the store holds; a house shown as built already is left alone.
  void CollectHouse(int id, int woodNeeded);
  /// The first run's hint is done; it reaches the store with the next write.
  void MarkTutorialDone() { shown_.tutorial = false; }

  // --- the flag sets, one key per flag, written without a flush (the next write takes them)
  void SaveSkinBought();
  void LoadSkinBought();
  void SaveHouseCollected();
  void LoadHouseCollected();

  /// Writes a save could not commit (another program held the store's lock, the disk was full)
  /// are tried again once their pause is over; called every frame.
  void KeepSaving();

 private:
  // Holds the saves made while it lives and writes them in one flush when the outermost goes.
  class Hold {
   public:
    explicit Hold(ProfileStore& store) : store_(store) { ++store_.holds_; }
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ProfileStore& store_;
  };

  // Writes the stored profile and the payout owed, in one flush (or when the hold goes).
  void Save();
  // The boot's credit of a payout a killed session left owed.
  void CreditLeftoverPayout();
  // A payout owed stored as anything but a 32-bit integer: kept in a file and removed (true).
  bool KeepAsideOddPayout();
  // A won run whose wood fills the bar stores the house it earns (inside the win's hold).
  void StoreHouseAhead(int woodNeeded);

  PrefStoreExt::SkinFlags& skinBought_;
  PrefStoreExt::HouseFlags& houseCollected_;
  UserData shown_;
  int levelAhead_ = 0;      // levels won and saved that the shown level does not count yet
  int payoutOwed_ = 0;      // coins won and saved, not yet in money
  int houseAhead_ = -1;     // the house a win has stored and the progress screen not yet shown
  int houseAheadWood_ = 0;  // the wood it costs
  int holds_ = 0;           // live Holds
  bool savePending_ = false;
};
