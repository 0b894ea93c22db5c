#pragma once
// One copy of the game per data folder. The copy that starts first takes an advisory lock on
// <data folder>/<name>.lock, named after the folder (Application::dataFolderName; an empty file,
// left in place), and holds it for as long as it runs; the system lets go of it when the process
// ends in any way, a kill included. A second copy finds it taken and must leave the folder alone.
#include <string>

namespace ax {

class DataFolderLock {
 public:
  enum class Result {
    Held,      // this process holds the folder
    Taken,     // another process holds it
    Unusable,  // no lock can be taken here (the lock's name is not a file, the system refused)
    Unneeded,  // the folder cannot be written (read-only), so no copy can change it: no lock
  };

  /// The lock file's name: the data folder's name with ".lock".
  static std::string fileName();

  DataFolderLock() = default;
  ~DataFolderLock() { release(); }
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  /// Takes the folder's lock without waiting. A folder held by another process is left exactly as
  /// it is (the lock file exists already). Logs nothing: the reason for Unusable goes to *whyNot.
  Result acquire(const std::string& dataDir, std::string* whyNot = nullptr);
  /// Lets go of the folder (nothing when it is not held).
  void release();
  /// True while this object holds a folder.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace ax
