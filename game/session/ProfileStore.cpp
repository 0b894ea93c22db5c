#include "game/session/ProfileStore.h"

#include <algorithm>
#include <string>

#include "engine/core/math.h"
#include "engine/prefs/pref_store.h"
#include "game/core/Vesk.h"

ProfileStore::ProfileStore(PrefStoreExt::SkinFlags& skinBought, PrefStoreExt::HouseFlags& houseCollected)
    : skinBought_(skinBought), houseCollected_(houseCollected) {}

// --- what is stored

UserData ProfileStore::Stored() const {
  UserData stored = shown_;
  stored.level = ax::addSaturated(stored.level, levelAhead_);
  if (houseAhead_ >= 0) {
    // The collection as the progress screen will leave it.
    stored.latestFill = 0;
    stored.randomHouse = houseAhead_ + 1;
    stored.savedWood = std::max(0, stored.savedWood - houseAheadWood_);
  }
  return stored;
}

PrefStoreExt::HouseFlags ProfileStore::StoredHouses() const {
  PrefStoreExt::HouseFlags stored = houseCollected_;
  if (houseAhead_ >= 0) stored[static_cast<size_t>(houseAhead_)] = true;
  return stored;
}

int ProfileStore::NextCollectionHouse() const {
  if (houseAhead_ >= 0) return houseAhead_;
  int next = shown_.randomHouse;
  // A profile whose flags and counter disagree still gets an unbuilt house, never an index
  // outside the eight.
  if (next >= 0 && next < PrefStoreExt::HOUSE_COUNT && !houseCollected_[static_cast<size_t>(next)]) return next;
  for (int i = 0; i < PrefStoreExt::HOUSE_COUNT; ++i)
    if (!houseCollected_[static_cast<size_t>(i)]) return i;
  return -1;
}

// --- the boot

void ProfileStore::Boot() {
  PrefStoreExt::BootProfile(shown_, skinBought_, houseCollected_);
  levelAhead_ = 0;
  houseAhead_ = -1;
  CreditLeftoverPayout();
}

void ProfileStore::CreditLeftoverPayout() {
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  payoutOwed_ = 0;
  const bool keptAside = KeepAsideOddPayout();
  int owed = store.getInt(key, 0);
  if (owed < 0) Vesk::LogWarning("Profile: a negative payout owed (" + std::to_string(owed) + ") is dropped");
  if (owed > 0) {
    // A run finished and its coins never landed: the app was killed before the coin fly ended.
    Vesk::Log("Profile: " + std::to_string(owed) + " coins won in an earlier session are credited");
    shown_.money = ax::addSaturated(shown_.money, owed);
  }
  if (owed != 0 || keptAside || store.hasKey(key)) Save();
}

bool ProfileStore::KeepAsideOddPayout() {
  // The game writes the coins owed as a 32-bit integer. Anything else under the key (text, a
  // float, a number beyond 32 bits, a row the store could not read) is no amount to credit: it is
  // kept in a file beside the store, as an unreadable profile is, before the next save removes it.
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  std::string text, what;
  if (auto raw = store.unreadableValue(key)) {
    text = raw->bytes;
    what = "stored as " + raw->storage + " under the type '" + raw->type + "'";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::String) {
    text = store.valueText(key);
    what = "a text, not a whole number";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::Float) {
    text = store.valueText(key);
    what = "a float, not a whole number";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::Integer && store.getInt64(key) != store.getInt(key, 0)) {
    text = store.valueText(key);
    what = "beyond a 32-bit number";
  } else {
    return false;
  }
  std::string why;
  std::string kept = PrefStoreExt::KeepAside(key, "txt", text, why);
  std::string head = "Profile: the coins owed under '" + key + "' cannot be read (" + what + "); none are credited; ";
  if (!kept.empty()) Vesk::LogError(head + "the value is kept in " + kept);
  else Vesk::LogError(head + "it could not be kept in a file (" + why + "), so here it is: " + text.substr(0, 4096));
  store.deleteKey(key);
  return true;
}

// --- whole operations

void ProfileStore::Store(bool UserData::*field, bool value) {
  shown_.*field = value;
  Save();
}

void ProfileStore::Store(int32_t UserData::*field, int32_t value) {
  shown_.*field = value;
  Save();
}

void ProfileStore::Store(float UserData::*field, float value) {
  shown_.*field = value;
  Save();
}

void ProfileStore::BankLoss(int consolation) {
  shown_.savedWood = 0;  // the wood saved towards the next house is lost with the run
  payoutOwed_ = ax::addSaturated(payoutOwed_, consolation);
  Save();
}

void ProfileStore::BankWin(int carriedWood, bool builtHouse, int payout, int woodNeeded) {
  Hold oneFlush(*this);
  shown_.savedWood = ax::addSaturated(shown_.savedWood, carriedWood);
  if (builtHouse) shown_.completedHouse = ax::addSaturated(shown_.completedHouse, 1);
  payoutOwed_ = ax::addSaturated(payoutOwed_, payout);
  levelAhead_ += 1;
  StoreHouseAhead(woodNeeded);
  Save();
}

void ProfileStore::StoreHouseAhead(int woodNeeded) {
  if (houseAhead_ >= 0) CollectHouse(houseAhead_, woodNeeded);  // an earlier one never shown: shown now
  if (shown_.savedWood < woodNeeded) return;
  int next = NextCollectionHouse();
  if (next < 0) return;  // the collection is complete: the wood stays saved
  houseAhead_ = next;
  houseAheadWood_ = woodNeeded;
  SaveHouseCollected();
  Save();
}

void ProfileStore::AdvanceLevel() {
  // After a win the store is a level ahead already: this save writes the same level again.
  if (levelAhead_ > 0) --levelAhead_;
  Store(&UserData::level, ax::addSaturated(shown_.level, 1));
}

void ProfileStore::ShowLevelAhead() {
  shown_.level = ax::addSaturated(shown_.level, levelAhead_);
  levelAhead_ = 0;
}

void ProfileStore::CreditPayout(int coins) {
  payoutOwed_ = std::max(0, payoutOwed_ - std::max(0, coins));
  Store(&UserData::money, ax::addSaturated(shown_.money, coins));
}

void ProfileStore::OwePayout(int coins) {
  if (coins <= 0) return;
  payoutOwed_ = ax::addSaturated(payoutOwed_, coins);
  Save();
}

void ProfileStore::UnlockSkin(int skin, int price, int totalSkin) {
  if (skin < 0 || skin >= PrefStoreExt::SKIN_COUNT) return;
  Hold oneFlush(*this);
  skinBought_[static_cast<size_t>(skin)] = true;
  SaveSkinBought();
  Store(&UserData::skinUsed, skin);
  Store(&UserData::money, ax::addSaturated(shown_.money, -price));
  Store(&UserData::totalSkin, totalSkin);
}

void ProfileStore::CollectHouse(int id, int woodNeeded) {
  if (id < 0 || id >= PrefStoreExt::HOUSE_COUNT) return;
  const bool ahead = houseAhead_ == id;
  if (!ahead && houseCollected_[static_cast<size_t>(id)]) return;
  int wood = ahead ? houseAheadWood_ : woodNeeded;
  Hold oneFlush(*this);
  houseAhead_ = -1;
  Store(&UserData::latestFill, 0.0f);
  houseCollected_[static_cast<size_t>(id)] = true;
  SaveHouseCollected();
  Store(&UserData::randomHouse, id + 1);
  Store(&UserData::savedWood, std::max(0, shown_.savedWood - wood));
}

// --- flag sets

void ProfileStore::SaveSkinBought() { PrefStoreExt::SaveFlags(PrefStoreExt::SKIN_BOUGHT_KEY, skinBought_); }
void ProfileStore::LoadSkinBought() { PrefStoreExt::LoadFlags(PrefStoreExt::SKIN_BOUGHT_KEY, skinBought_); }
void ProfileStore::SaveHouseCollected() { PrefStoreExt::SaveFlags(PrefStoreExt::HOUSE_COLLECTED_KEY, StoredHouses()); }
void ProfileStore::LoadHouseCollected() { PrefStoreExt::LoadFlags(PrefStoreExt::HOUSE_COLLECTED_KEY, houseCollected_); }

// --- writing

void ProfileStore::Save() {
  if (holds_ > 0) {
    savePending_ = true;
    return;
  }
  savePending_ = false;
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  if (payoutOwed_ > 0) {
    if (store.getInt(key, 0) != payoutOwed_ || !store.hasKey(key)) store.setInt(key, payoutOwed_);
  } else if (store.hasKey(key) || store.unreadableValue(key)) {
    store.deleteKey(key);
  }
  Stored().Save();  // "_data", then the flush that takes the payout key along
}

ProfileStore::Hold::~Hold() {
  if (--store_.holds_ == 0 && store_.savePending_) store_.Save();
}

void ProfileStore::KeepSaving() { ax::PrefStore::main().flushIfDue(); }
