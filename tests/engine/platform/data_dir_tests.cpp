/*
 * These tests pin down how the engine picks its data folder and how it creates, appends to and
 * renames files there, checking results on the real file system. The folder's path comes from two
 * inputs that the whole process shares, the environment and the identity held by Application, so a
 * test that changes either puts the old value back before it ends. The file tests each work in a
 * temporary directory of their own. They check the returned result, the reason given on failure,
 * and that a refused operation left existing contents alone.
 */
#include "engine/platform/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/data_folder_lock.h"
#include "engine/platform/window.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied before the change, because setenv and unsetenv may invalidate the
  // pointer getenv returned.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  // Empty optional means the variable was unset, which the destructor restores with unsetenv; a
  // variable set to "" comes back as "".
  std::optional<std::string> old_;
};

}  // namespace

TEST(DataDir, FollowsXdgDataHomeElseTheHomeDirectory) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/srv/data", "/home/p", "/srv/data/axeway"},
      {"/srv/data/", "/home/p", "/srv/data/axeway"},
      {std::nullopt, "/home/p", "/home/p/.local/share/axeway"},
      {"", "/home/p", "/home/p/.local/share/axeway"},
      {"relative/dir", "/home/p", "/home/p/.local/share/axeway"},  // relative values are ignored
      {std::nullopt, "/home/p/", "/home/p/.local/share/axeway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Both guards end with each pass, so no case sees the values of the one before.
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(ax::defaultDataDir(), c.expected);
  }
}

// The folder, its lock and the window's title follow the name the game gives itself; a game that
// gave none gets no default folder and no lock, never a folder named by the engine.
TEST(DataDir, TheGameNamesItsFolderItsLockAndItsWindow) {
  EnvVar xdg("XDG_DATA_HOME", "/srv/data");
  // The identity outlives this test, so it is saved here and restored on the last line. The checks
  // between are EXPECTs, which carry on after a failure and still reach that line.
  const std::string folder = ax::Application::dataFolderName(), title = ax::Application::title();
  EXPECT_EQ(ax::DataFolderLock::fileName(), "axeway.lock");
  EXPECT_EQ(ax::WindowOptions{}.title, "Axeway");

  ax::Application::setIdentity("lumberlane", "Lumber Lane");
  EXPECT_EQ(ax::defaultDataDir(), "/srv/data/lumberlane");
  EXPECT_EQ(ax::DataFolderLock::fileName(), "lumberlane.lock");
  EXPECT_EQ(ax::WindowOptions{}.title, "Lumber Lane");

  ax::Application::setIdentity("", "");
  {
    // The capture is in place before the call, so that its single warning is counted.
    ax::LogCapture logs;
    EXPECT_EQ(ax::defaultDataDir(), "");
    EXPECT_EQ(logs.count(ax::LogLevel::Warning), 1u);
  }
  axtest::TempDir dir;
  std::string why;
  ax::DataFolderLock lock;
  // The directory passed in exists, so the refusal comes from the empty name, as the reason
  // confirms.
  EXPECT_EQ(lock.acquire(dir.str(), &why), ax::DataFolderLock::Result::Unusable);
  EXPECT_NE(why.find("named no data folder"), std::string::npos) << why;
  ax::Application::setIdentity(folder, title);
}

TEST(DataDir, EnsureDirCreatesEveryMissingLevelPrivately) {
  axtest::TempDir dir;
  std::string deep = dir / "a/b/c";
  ASSERT_TRUE(ax::ensureDir(deep));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and leaves the permissions: 0700 is owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(ax::ensureDir(deep)) << "an existing directory is fine";
  EXPECT_TRUE(ax::ensureDir(deep + "/")) << "a trailing slash is fine";
}

TEST(DataDir, EnsureDirFailsWhenAFileIsInTheWay) {
  axtest::TempDir dir;
  axtest::writeFile(dir / "file", "x");
  // Three ways to fail: the path is a file, a parent of the path is a file, and the path is empty.
  for (const std::string& p : {dir / "file", dir / "file/sub", std::string()}) {
    SCOPED_TRACE(p);
    std::string why;
    EXPECT_FALSE(ax::ensureDir(p, &why));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(axtest::readText(dir / "file"), "x");
}

TEST(DataDir, WriteNewFileNeverReplacesAFile) {
  axtest::TempDir dir;
  // The explicit length keeps the embedded NUL: 7 + 1 + 4 = 12 bytes. Without it the string would
  // stop at "profile".
  std::string bytes("profile\0text", 12);
  ASSERT_TRUE(ax::writeNewFile(dir / "kept.json", bytes));
  EXPECT_EQ(axtest::readText(dir / "kept.json"), bytes);
  std::string why;
  EXPECT_FALSE(ax::writeNewFile(dir / "kept.json", "other", &why));
  EXPECT_NE(why.find("exists"), std::string::npos) << why;
  EXPECT_EQ(axtest::readText(dir / "kept.json"), bytes);
  // A missing parent folder is a failure; it is not created on the way.
  EXPECT_FALSE(ax::writeNewFile(dir / "missing/kept.json", "x"));
}

TEST(DataDir, AppendToFileKeepsEarlierLinesAndSaysWhyItFails) {
  axtest::TempDir dir;
  std::string log = dir / "analytics.jsonl";
  ASSERT_TRUE(ax::appendToFile(log, "one\n"));
  ASSERT_TRUE(ax::appendToFile(log, "two\n"));
  EXPECT_EQ(axtest::readText(log), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new log is the player's alone";
  std::string why;
  EXPECT_FALSE(ax::appendToFile(dir / "missing/analytics.jsonl", "x", &why));
  EXPECT_NE(why.find("missing/analytics.jsonl"), std::string::npos) << why;
  EXPECT_FALSE(ax::appendToFile(dir.str(), "x", &why)) << "a folder is not a log";
}

TEST(DataDir, RenameNoReplaceMovesOntoAFreeNameOnly) {
  axtest::TempDir dir;
  axtest::writeFile(dir / "prefs.sqlite", "live");
  ASSERT_TRUE(ax::renameNoReplace(dir / "prefs.sqlite", dir / "prefs.sqlite.corrupt"));
  EXPECT_EQ(axtest::readText(dir / "prefs.sqlite.corrupt"), "live");
  struct stat st {};
  // lstat does not follow links, so even a dangling link left under the old name would be noticed.
  EXPECT_NE(::lstat((dir / "prefs.sqlite").c_str(), &st), 0) << "the old name is gone";

  // Whatever already holds the name stays as it was, and so does the file that was to move.
  axtest::writeFile(dir / "prefs.sqlite", "newer");
  std::string why;
  EXPECT_FALSE(ax::renameNoReplace(dir / "prefs.sqlite", dir / "prefs.sqlite.corrupt", &why));
  EXPECT_NE(why.find("exists"), std::string::npos) << why;
  EXPECT_EQ(axtest::readText(dir / "prefs.sqlite.corrupt"), "live");
  EXPECT_EQ(axtest::readText(dir / "prefs.sqlite"), "newer");

  // A dangling symbolic link holds its name too.
  ASSERT_EQ(::symlink("nowhere", (dir / "link").c_str()), 0);
  EXPECT_FALSE(ax::renameNoReplace(dir / "prefs.sqlite", dir / "link"));
  EXPECT_EQ(axtest::readText(dir / "prefs.sqlite"), "newer");

  // The text still holds the earlier "exists" reason, which would satisfy the check below by
  // itself.
  why.clear();
  EXPECT_FALSE(ax::renameNoReplace(dir / "missing", dir / "elsewhere", &why));
  EXPECT_FALSE(why.empty());
}
