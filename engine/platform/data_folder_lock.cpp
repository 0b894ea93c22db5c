#include "engine/platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/application.h"
#include "engine/platform/data_dir.h"

namespace ax {

std::string DataFolderLock::fileName() { return Application::dataFolderName() + ".lock"; }

DataFolderLock::Result DataFolderLock::acquire(const std::string& dataDir, std::string* whyNot) {
  release();
  auto unusable = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    return Result::Unusable;
  };
  if (Application::dataFolderName().empty()) return unusable("the game has named no data folder to lock");
  std::string path = dataDir + "/" + fileName();
  if (std::string odd = notARegularFile(path); !odd.empty()) return unusable(path + ": " + odd);
  // Not blocking and not following a link: only a plain file of the folder's own is locked.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    if ((err == EACCES || err == EROFS || err == EPERM) && ::access(dataDir.c_str(), W_OK) != 0) {
      if (whyNot) *whyNot = dataDir + " is read-only";
      return Result::Unneeded;
    }
    return unusable(path + ": " + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return unusable(path + ": it is not a regular file");
  }
  // flock, not fcntl: its lock belongs to this open file, so SQLite's own fcntl locks on other
  // files of the folder neither see nor release it.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::Taken;
    return unusable(path + ": " + std::strerror(err));
  }
  fd_ = fd;
  return Result::Held;
}

void DataFolderLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file lets go of its lock
  fd_ = -1;
}

}  // namespace ax
