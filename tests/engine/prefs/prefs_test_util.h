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
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_text.h"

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
  std::string cmd = "sqlite3 -batch -noheader -separator '|' " + shellQuote(db) + " " + shellQuote(sql) + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "<popen failed>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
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

}  // namespace axtest
