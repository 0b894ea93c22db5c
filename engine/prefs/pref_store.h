#pragma once
// The player's key-value store: integers, floats and strings by key. Writes are kept in memory
// and reach <dataDir>/prefs.sqlite at flush() (one transaction) and at close() or destruction.
// A flushed value survives the process being killed and a power cut. A file that is not a store of
// this game (not SQLite, damaged, foreign, a prefs table declared another way) is moved aside,
// never reused, and a fresh file takes its place; a store that cannot be written (read-only, a
// full disk) is read and then let go, so the session keeps its progress in memory; a FIFO, folder
// or device under the store's name is left alone. When no file can be used the store runs in
// memory only. A save never waits long for another program's lock: it is tried again later.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ax {

class PrefStore {
 public:
  /// An empty store that lives in memory only.
  PrefStore();
  /// A store opened on a data directory (see open()).
  explicit PrefStore(const std::string& dataDir);
  /// Flushes pending writes (see close()) and closes the file.
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  /// Closes the current file (flushing it), drops the values in memory and loads
  /// <dataDir>/prefs.sqlite, creating the directory and the file when missing. A file that is not a
  /// store is moved aside (one error) and a fresh one started; a file that may not be written is
  /// read and let go (one warning: nothing will be saved). When no file can be used: one error and
  /// one warning, and the store goes on empty, in memory. Returns isPersistent().
  bool open(const std::string& dataDir);
  /// Flushes (waiting up to two seconds for another program's lock; what still cannot be saved is
  /// logged as lost), then lets go of the file; the values stay readable and writable in memory.
  void close();
  /// Commits every pending write in one transaction. False, logged once, when they could not be
  /// committed now (the disk refused, or another program holds the file's lock: a save waits for
  /// it at most a few milliseconds); the writes then stay pending, and the next flush after a
  /// short pause, or flushIfDue, tries again. An in-memory store has nothing to do: true.
  bool flush();
  /// Tries again the writes a failed flush left pending, once the pause after it is over; does
  /// nothing otherwise (writes never flushed wait for the next flush). Call it every frame. True
  /// when nothing is left pending.
  bool flushIfDue();
  /// True while writes wait for a flush (none in memory).
  bool hasPendingWrites() const;
  /// Why the progress made now does not reach the file: the folder's store could only be read, or
  /// not used at all, or saves fail (a full disk, a lock another program has held for more than
  /// two seconds). Empty while saves work, and for a store never opened on a folder.
  std::string saveTrouble() const;

  /// The integer under key, or defaultValue when the key is missing or holds another kind.
  int getInt(std::string_view key, int defaultValue = 0) const;
  /// The float under key, or defaultValue when the key is missing or holds another kind.
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// The string under key, or defaultValue when the key is missing or holds another kind.
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
  /// True when the key holds a value of any kind.
  bool hasKey(std::string_view key) const;
  /// What the key holds: an integer (of any size the file can hold), a float, a string, or nothing.
  enum class Kind { None, Integer, Float, String };
  Kind kindOf(std::string_view key) const;
  /// The integer under key, of any size; defaultValue when the key is missing or holds another kind.
  int64_t getInt64(std::string_view key, int64_t defaultValue = 0) const;
  /// The value under key as text: integers and floats in decimal (floats exactly), strings as they
  /// are; empty when the key is missing.
  std::string valueText(std::string_view key) const;

  /// A row of the file that could not be read: its declared type, how SQLite stored the value, and
  /// the value's bytes.
  struct UnreadableValue {
    std::string type;
    std::string storage;
    std::string bytes;
  };
  /// The row under key that the last open could not read (hasKey is false for it), until the key
  /// is written or deleted; nullopt when there is none.
  std::optional<UnreadableValue> unreadableValue(std::string_view key) const;

  /// Stores an integer under key (replacing a value of any kind); on disk at the next flush.
  void setInt(std::string_view key, int value);
  /// Stores a float under key; NaN and infinities are refused with a warning.
  void setFloat(std::string_view key, float value);
  /// Stores a string (any bytes) under key.
  void setString(std::string_view key, std::string_view value);
  /// Removes one key; on disk at the next flush.
  void deleteKey(std::string_view key);
  /// Removes every key; on disk at the next flush.
  void deleteAll();

  /// True while the store is backed by its file.
  bool isPersistent() const;
  /// The database file, or empty when the store is in memory.
  std::string path() const;
  /// The data directory holding the file, or empty when the store is in memory.
  std::string directory() const;
  /// Runs SQLite's full integrity check on the file; true when it reports ok (and in memory).
  bool integrityCheck();

  /// The app-wide store; it starts empty in memory until openMain().
  static PrefStore& main();
  /// Opens the app-wide store on a data directory; true when it is persistent.
  static bool openMain(const std::string& dataDir);
  /// Flushes and closes the app-wide store (it stays usable in memory).
  static void closeMain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax
