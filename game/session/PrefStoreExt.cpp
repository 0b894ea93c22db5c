/*
 * Keeps booleans as integers in the app-wide preference store, one key per flag, and builds the
 * boot of the profile on that. Nothing here flushes, so writes wait for a later flush such as
 * UserData::Save.
 */
#include "game/session/PrefStoreExt.h"

#include "engine/prefs/pref_store.h"

void PrefStoreExt::SetBool(const std::string& name, bool booleanValue) {
  ax::PrefStore::main().setInt(name, booleanValue ? 1 : 0);
}

bool PrefStoreExt::GetBool(const std::string& name) { return GetBool(name, false); }

bool PrefStoreExt::GetBool(const std::string& name, bool defaultValue) {
  ax::PrefStore& store = ax::PrefStore::main();
  // Without this check a missing key would read as 0, hence false, even when defaultValue is true.
  if (!store.hasKey(name)) return defaultValue;
  // Any stored value but the integer 1 (another number, a float, a string) is false; 0 as the
  // fallback cannot be mistaken for 1.
  return store.getInt(name, 0) == 1;
}

std::string PrefStoreExt::FlagKey(const std::string& prefix, int i) { return prefix + std::to_string(i); }

void PrefStoreExt::SaveFlags(const std::string& prefix, std::span<const bool> flags) {
  for (size_t i = 0; i < flags.size(); ++i) SetBool(FlagKey(prefix, static_cast<int>(i)), flags[i]);
}

void PrefStoreExt::LoadFlags(const std::string& prefix, std::span<bool> flags) {
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = GetBool(FlagKey(prefix, static_cast<int>(i)), flags[i]);
}

void PrefStoreExt::BootProfile(UserData& userData, SkinFlags& skinBought, HouseFlags& houseCollected) {
  userData = UserData::Load();
  // LoadFlags keeps the current value where a key is missing, so stale true flags must go first.
  skinBought.fill(false);
  houseCollected.fill(false);
  LoadFlags(SKIN_BOUGHT_KEY, skinBought);
  LoadFlags(HOUSE_COLLECTED_KEY, houseCollected);
  // Must follow the load, which may bring in a stored 0, and precede the save.
  skinBought[0] = true;  // skin 0 is always owned
  SaveFlags(SKIN_BOUGHT_KEY, skinBought);
}
