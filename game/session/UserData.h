#pragma once
// The player profile: everything the player keeps between runs of the app apart from the skin
// and house flags. Stored as one JSON text under "_data"; the field order below is the order of
// the stored text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UserData {
  bool sound = true;
  bool vibrate = true;
  bool BGM = true;
  bool tutorial = true;           // the tutorial has not been completed yet
  std::vector<int32_t> saveStar;  // carried along, never filled
  std::vector<bool> skinUnlock;   // carried along, never filled
  int32_t skinUsed = 0;           // equipped skin, 0 to 5
  int32_t totalSkin = 0;          // skins bought in the shop, the free skin 0 not counted
  int32_t completedHouse = 1;     // houses built at the finish line so far, plus one
  float latestFill = 0.0f;        // wood count where the progress bar stopped last time
  int32_t savedWood = 0;          // wood saved towards the next house of the collection
  int32_t randomHouse = 0;        // next house of the collection, 0 to 7; 8 once all are built
  int32_t level = 1;
  int32_t money = 100;

  /// Reads the profile under "_data". No text: a fresh profile, nothing written. Text that cannot be
  /// read: an error, the text kept in a file beside the store, a fresh profile. Values that would
  /// index outside their tables are brought back to their defaults (see Repair).
  static UserData Load();
  /// Writes the whole profile under "_data" and flushes the store.
  void Save() const;

  /// The stored text: all fourteen fields in order, no whitespace.
  std::string ToJson() const;
  /// Parses a stored text. Missing fields take their defaults; a field of the wrong kind takes its
  /// default with a warning. Empty when the text is not a JSON object (reason in *whyNot).
  static std::optional<UserData> FromJson(std::string_view text, std::string* whyNot = nullptr);
  /// Brings skinUsed, randomHouse, completedHouse and level back to their defaults, with a
  /// warning each, when later code would index a table with them out of bounds, and clamps
  /// totalSkin to the skins for sale (0 to 5). Returns how many fields were repaired; nothing else
  /// is changed.
  int Repair();

  bool operator==(const UserData&) const = default;
};
