/*
 * Works out where the player's files live and does the file work there with plain POSIX calls.
 * Failures of the file calls come back as false plus an optional reason, so the caller decides
 * what to log; only the search for the default folder logs by itself. Reading and appending check
 * the kind of file on the opened descriptor, so the check applies to the very file that is then
 * used. Writes loop until every byte is taken, because one call may accept only part of them.
 */
#include "engine/platform/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace ax {
namespace {

// Follows symbolic links, so a link to a folder counts as a folder.
bool isDir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty result means a regular file; callers test for that rather than for a flag.
std::string kindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO (a named pipe), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

std::string homeDir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // HOME can be unset for services; the password database still knows.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fallback size.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

}  // namespace

std::string defaultDataDir() {
  const std::string& name = Application::dataFolderName();
  if (name.empty()) {
    log::warning("The game has named no data folder: there is no default data directory");
    return {};
  }
  // Relative values are to be ignored, as the XDG base-directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    std::string base = xdg;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" becomes empty so the result has one leading slash: "/" gives "/name", and
    // "/data//" is trimmed above to give "/data/name".
    return (base == "/" ? "" : base) + "/" + name;
  }
  std::string home = homeDir();
  if (home.empty()) {
    log::warning("No home directory found: there is no default data directory");
    return {};
  }
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.local/share/" + name;
}

bool ensureDir(const std::string& dir, std::string* whyNot) {
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  if (dir.empty()) return fail("no directory given");
  if (isDir(dir)) return true;
  // Create each missing level in turn, the way mkdir -p does.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    // Stops only at the end of a component. For "/a/b" that is pos 2 ("/a") and pos 4 ("/a/b");
    // starting at 1 steps over the root's slash.
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    // A doubled or trailing slash yields a part ending in "/", whose folder was already handled
    // one step earlier.
    if (part.empty() || part.back() == '/') continue;
    // EEXIST also comes back when a plain file has the name, so it proves nothing about the kind;
    // the isDir check after the loop settles that.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return fail("cannot create directory " + part + ": " + std::strerror(errno));
  }
  if (!isDir(dir)) return fail("cannot create directory " + dir + ": a file of that name is in the way");
  return true;
}

bool writeNewFile(const std::string& path, std::string_view bytes, std::string* whyNot) {
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = path + ": " + why;
    return false;
  };
  // O_EXCL makes the existence check and the creation one step, so a file that appears in between
  // is never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      return fail(why);
    }
    done += static_cast<size_t>(n);
  }
  bool synced = ::fsync(fd) == 0;
  // Saved now because close may change errno.
  std::string why = synced ? "" : std::strerror(errno);
  // A close error is reported only when the sync worked, so the first failure is the one the
  // caller sees.
  if (::close(fd) != 0 && synced) return fail(std::strerror(errno));
  if (!synced) return fail(why);
  // The new name must be durable too, not only the bytes.
  size_t slash = path.find_last_of('/');
  // "save" gives ".", "/save" gives "/", and "/a/save" gives "/a".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool renameNoReplace(const std::string& from, const std::string& to, std::string* whyNot) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Any other error, such as EEXIST for a taken name, skips the fallback and is reported as it
  // stands.
  bool checkFirst = errno == EINVAL || errno == ENOSYS;  // a file system without the flag
#else
  bool checkFirst = true;
#endif
  if (checkFirst) {
    struct stat st {};
    // lstat does not follow links, so even a dangling link at the target counts as taken. As the
    // call succeeded, errno is set by hand for the message below.
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
    } else if (::rename(from.c_str(), to.c_str()) == 0) {
      return true;
    }
  }
  if (whyNot) *whyNot = std::strerror(errno);
  return false;
}

bool readWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string* whyNot) {
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  // Not blocking: opening a pipe with no writer would wait forever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kindProblem(st.st_mode));
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      return fail(why);
    }
    if (n == 0) break;
    // A file that grows while it is read is cut off at the limit too.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return fail("it is larger than " + std::to_string(maxBytes) + " bytes");
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // Assigned only after a complete read, so a failure leaves the caller's string untouched.
  out = std::move(bytes);
  return true;
}

bool appendToFile(const std::string& path, std::string_view bytes, std::string* whyNot) {
  auto fail = [&](const std::string& why) {
    if (whyNot) *whyNot = path + ": " + why;
    return false;
  };
  // Looked at first for the clearer reason; a pipe with no reader refuses a non-blocking open
  // (ENXIO) instead of waiting for one, and the kind is checked again on what was opened.
  if (std::string odd = notARegularFile(path); !odd.empty()) return fail(odd);
  // O_APPEND puts each write at the file's current end, even if another writer has extended it
  // meanwhile.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kindProblem(st.st_mode));
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      return fail(why);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return fail(std::strerror(errno));
  return true;
}

std::string notARegularFile(const std::string& path) {
  struct stat st {};
  // A failed stat counts as no objection, so the caller's own open reports the real reason.
  if (::stat(path.c_str(), &st) != 0) return {};
  return kindProblem(st.st_mode);
}

}  // namespace ax
