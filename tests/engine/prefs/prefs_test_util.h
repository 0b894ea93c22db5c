#pragma once
// Small helpers for tests that work with files: a scratch directory, whole-file reads and writes,
// and the sqlite3 shell (what a person looking into a save would use).
#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_text.h"
#include "tests/support/shell.h"

namespace axtest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "axprefs-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& str() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

/// Names in a directory, sorted.
inline std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

/// Runs SQL through the sqlite3 shell on a database file; returns what it printed (rows as
/// "a|b|c" lines), stderr included.
inline std::string sqliteShell(const std::string& db, const std::string& sql) {
  std::string file = db;
#ifdef __EMSCRIPTEN__
  // The module's SQLite takes no lock another program sees (its locks are no-ops), so the shell
  // would take itself for the store's only reader and fold the log into the file, and delete it,
  // under the game's feet. A read looks at a copy of the file and its log as they are on disk.
  std::optional<TempDir> copy;
  const bool reads = sql.rfind("SELECT", 0) == 0 || sql.rfind(".schema", 0) == 0 ||
                     (sql.rfind("PRAGMA", 0) == 0 && sql.find('=') == std::string::npos);
  if (reads) {
    copy.emplace();
    file = *copy / "copy.sqlite";
    std::filesystem::copy_file(db, file);
    if (std::filesystem::exists(db + "-wal")) std::filesystem::copy_file(db + "-wal", file + "-wal");
  }
#endif
  std::string out;
  std::string cmd = "sqlite3 -batch -noheader -separator '|' " + shellQuote(file) + " " + shellQuote(sql) + " 2>&1";
  if (runShell(cmd, &out) < 0) return "<the sqlite3 shell could not be run>";
  return out;
}

/// Overwrites the root page of a store's key index with an empty index page: the rows stay sound
/// but the index no longer lists them, which quick_check does not see and integrity_check does.
inline void emptyTheKeyIndex(const std::string& db) {
  int root = std::stoi(sqliteShell(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1';"));
  int pageSize = std::stoi(sqliteShell(db, "PRAGMA page_size;"));
  std::string bytes = readText(db);
  ASSERT_GE(bytes.size(), static_cast<size_t>(root) * pageSize);
  std::string page(static_cast<size_t>(pageSize), '\0');
  page[0] = 0x0A;                                       // a leaf page of an index, without cells
  page[5] = static_cast<char>((pageSize >> 8) & 0xff);  // its cell area starts at the page's end
  page[6] = static_cast<char>(pageSize & 0xff);
  bytes.replace(static_cast<size_t>(root - 1) * pageSize, page.size(), page);
  writeFile(db, bytes);
}

/// Makes files and directories unwritable for this process while it lives: by their mode bits, or
/// for root (whom modes do not bind) by the file system's immutable flag. ok() is false when
/// neither works here; the test should then skip.
class ReadOnlyPaths {
 public:
  explicit ReadOnlyPaths(std::vector<std::string> paths) : paths_(std::move(paths)) {
    for (const auto& p : paths_) {
      struct stat st {};
      if (::stat(p.c_str(), &st) != 0) {
        ok_ = false;
        continue;
      }
      modes_.push_back(st.st_mode & 07777);
      if (::geteuid() != 0) ::chmod(p.c_str(), S_ISDIR(st.st_mode) ? 0500 : 0400);
      else ok_ = setImmutable(p, true) && ok_;
    }
    // The proof: the paths really refuse a write now.
    for (const auto& p : paths_) ok_ = ok_ && ::access(p.c_str(), W_OK) != 0;
  }
  ~ReadOnlyPaths() {
    for (size_t i = 0; i < paths_.size() && i < modes_.size(); ++i) {
      if (::geteuid() == 0) setImmutable(paths_[i], false);
      ::chmod(paths_[i].c_str(), modes_[i]);
    }
  }
  ReadOnlyPaths(const ReadOnlyPaths&) = delete;
  ReadOnlyPaths& operator=(const ReadOnlyPaths&) = delete;
  bool ok() const { return ok_; }

 private:
  static bool setImmutable(const std::string& path, bool on) {
#ifndef __linux__
    (void)path;
    (void)on;
    return false;  // the attribute is Linux's (the browser build's tests run under node)
#else
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#endif
  }
  std::vector<std::string> paths_;
  std::vector<mode_t> modes_;
  bool ok_ = true;
};

/// A small disk for one test: a tmpfs of `bytes` mounted on a scratch folder, which only root may
/// mount (ok() is false elsewhere, and why() says so; the test should then skip). fill() takes
/// every byte left on it, makeRoom() gives them back.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
#ifdef __EMSCRIPTEN__
    (void)bytes;
    why_ = "a small disk is a tmpfs mount, which a program under node cannot make";
    return;
#endif
    if (::geteuid() != 0) {
      why_ = "mounting a small disk needs root";
      return;
    }
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
#ifndef __EMSCRIPTEN__
    if (::mount("tmpfs", dir_.str().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
#endif
  }
  ~SmallDisk() {
#ifndef __EMSCRIPTEN__
    if (mounted_) ::umount2(dir_.str().c_str(), MNT_DETACH);
#endif
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& str() const { return dir_.str(); }
  /// Writes a filler file until the disk refuses another byte.
  void fill() {
    int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    for (size_t n = block.size(); n > 0;) {
      ssize_t w = ::write(fd, block.data(), n);
      if (w < 0 && errno == ENOSPC && n > 1) n /= 2;
      else if (w <= 0) break;
    }
    ::close(fd);
  }
  void makeRoom() { std::filesystem::remove(dir_ / "filler"); }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

/// Another program holding a store's write lock: the sqlite3 shell inside a BEGIN IMMEDIATE, held
/// from construction (which waits until the shell reports it holds the lock) to release().
class LockHolder {
 public:
  explicit LockHolder(const std::string& db) : marker_(scratch_ / "locked") {
    shell_ = ::popen(("sqlite3 " + shellQuote(db) + " >/dev/null 2>&1").c_str(), "w");
    if (!shell_) return;
    std::string script = "BEGIN IMMEDIATE;\n.system touch " + shellQuote(marker_) + "\n";
    std::fputs(script.c_str(), shell_);
    std::fflush(shell_);
    // What the shell reports, within a generous bound that fails the test rather than hanging it.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker_); ++i) ::usleep(10000);
    held_ = std::filesystem::exists(marker_);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }
  /// Ends the shell's transaction and the shell; returns when it has let go.
  void release() {
    if (!shell_) return;
    std::fputs("ROLLBACK;\n.quit\n", shell_);
    ::pclose(shell_);
    shell_ = nullptr;
    held_ = false;
  }

 private:
  TempDir scratch_;
  std::string marker_;
  FILE* shell_ = nullptr;
  bool held_ = false;
};

}  // namespace axtest
