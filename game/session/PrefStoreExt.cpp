/*
 * Maps bool arrays onto the preference store as one integer key per element, and builds the
 * starting profile from them. Both flag loops go through SetBool and GetBool, so the encoding is
 * decided there alone. KeepAside works apart from this: it writes a separate file and changes no
 * key.
 */
#include "game/session/PrefStoreExt.h"

#include <ctime>
#include <filesystem>

#include "engine/platform/data_dir.h"
#include "engine/prefs/pref_store.h"

namespace {

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  // Sixteen characters plus the terminator fit in buf, and there is no colon or slash to upset a
  // file name.
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace

void PrefStoreExt::SetBool(const std::string& name, bool booleanValue) {
  ax::PrefStore::main().setInt(name, booleanValue ? 1 : 0);
}

bool PrefStoreExt::GetBool(const std::string& name) { return GetBool(name, false); }

bool PrefStoreExt::GetBool(const std::string& name, bool defaultValue) {
  ax::PrefStore& store = ax::PrefStore::main();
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
  // LoadFlags keeps the current element when its key is missing, so without this clearing, flags
  // from an earlier profile would survive.
  skinBought.fill(false);
  houseCollected.fill(false);
  LoadFlags(SKIN_BOUGHT_KEY, skinBought);
  LoadFlags(HOUSE_COLLECTED_KEY, houseCollected);
  // Set after the load, so a stored 0 cannot undo it, and before the save, so the store gets 1.
  skinBought[0] = true;  // skin 0 is always owned
  SaveFlags(SKIN_BOUGHT_KEY, skinBought);
}

std::string PrefStoreExt::KeepAside(const std::string& name, const std::string& ext, const std::string& bytes,
                                    std::string& why) {
  std::string dir = ax::PrefStore::main().directory();
  if (dir.empty()) {
    why = "the store is in memory";
    return {};
  }
  std::string base = dir + "/" + name + "-unreadable-" + utcStamp();
  // A second value kept within the same second gets "-2", the next "-3".
  for (int n = 1;; ++n) {
    std::string file = base + (n == 1 ? "" : "-" + std::to_string(n)) + "." + ext;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
    return ax::writeNewFile(file, bytes, &why) ? file : std::string();
  }
}
