#pragma once
// The keys the game stores, the flag encoding (1 is true, anything else false) and the flag-set
// operations, over the app-wide preference store.
#include <array>
#include <span>
#include <string>

#include "game/session/UserData.h"

class PrefStoreExt {
 public:
  static inline const std::string DATA_KEY = "_data";
  static inline const std::string SKIN_BOUGHT_KEY = "SaveSkinBought";          // + index 0..5
  static inline const std::string HOUSE_COLLECTED_KEY = "SaveHouseCollected";  // + index 0..7
  // Coins the player has won but not yet received (a payout whose coin fly has not landed); an
  // integer, present only while some are owed. Written in the same flush as "_data".
  static inline const std::string PAYOUT_KEY = "PendingPayout";
  static constexpr int SKIN_COUNT = 6;
  static constexpr int HOUSE_COUNT = 8;

  using SkinFlags = std::array<bool, SKIN_COUNT>;
  using HouseFlags = std::array<bool, HOUSE_COUNT>;

  /// Stores 1 or 0 under name; reaches the disk with the next flush.
  static void SetBool(const std::string& name, bool booleanValue);
  /// True when the integer under name is exactly 1; a missing key reads as false.
  static bool GetBool(const std::string& name);
  /// defaultValue when name is not stored; otherwise true when the stored integer is exactly 1.
  static bool GetBool(const std::string& name, bool defaultValue);

  /// The key of flag i of a set: the prefix followed by i in decimal.
  static std::string FlagKey(const std::string& prefix, int i);
  /// SetBool(prefix + i, flags[i]) for every i in ascending order, without a flush.
  static void SaveFlags(const std::string& prefix, std::span<const bool> flags);
  /// flags[i] = GetBool(prefix + i, flags[i]): a missing key leaves the flag as it was.
  static void LoadFlags(const std::string& prefix, std::span<bool> flags);

  /// Puts a stored value the game cannot read where a person can find it, before the game's next
  /// save replaces it: a new file <name>-unreadable-<UTC time>.<ext> beside the store, holding the
  /// bytes. Returns the file, or "" with the reason in why (the store is in memory, the disk
  /// refused).
  static std::string KeepAside(const std::string& name, const std::string& ext, const std::string& bytes,
                               std::string& why);

  /// The session boot of the profile: userData = UserData::Load(); both flag sets cleared and
  /// loaded; skin 0 owned; the skin flags saved (not flushed).
  static void BootProfile(UserData& userData, SkinFlags& skinBought, HouseFlags& houseCollected);
};
