// Every file the game opens in its data folder, met as something that is not a regular file: a
// FIFO (whose blocking open would wait for ever for the other end), a folder, a device. Each is
// refused with a line that says what it is, nothing is opened in a way that waits, and the thing
// itself is left as it was. Each open runs in a child process, so that one that hangs fails the
// case instead of the whole test run. The folder's lock is tested here too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/data_folder_lock.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"

namespace {

constexpr const char* kRole = "open-a-data-folder-file";

// The child: runs one of the game's opens on the folder and reports "<refused 0|1>\t<line>".
int openOne(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 2) return 2;
  const std::string& what = args[0];
  const std::string& dir = args[1];
  bool refused = false;
  std::string line;
  if (what == "store") {
    ax::LogCapture log;
    ax::PrefStore s(dir);
    refused = !s.isPersistent();
    auto errors = log.texts(ax::LogLevel::Error);
    line = errors.empty() ? "" : errors[0];
  } else if (what == "append") {
    refused = !ax::appendToFile(dir + "/analytics.jsonl", "{}\n", &line);
  } else if (what == "lock" || what == "hold") {
    ax::DataFolderLock lock;
    refused = lock.acquire(dir, &line) != ax::DataFolderLock::Result::Held;
    if (what == "hold") {
      // Holds it until the parent kills this process.
      char held = refused ? '1' : '0', go = 0;
      if (::write(out, &held, 1) != 1) return 5;
      return ::read(in, &go, 1) == 1 ? 0 : 5;
    }
  } else {
    return 2;
  }
  std::string report = (refused ? "1\t" : "0\t") + line;
  return ::write(out, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 5;
}

const bool registered = axtest::registerChildRole(kRole, openOne);

struct Outcome {
  bool hung = true;
  bool refused = false;
  std::string line;
};

// Runs the open in a child and waits for its report, at most 20 s: an open that never returns
// fails the case.
Outcome openInChild(const std::string& what, const std::string& dir) {
  Outcome o;
  axtest::Child c = axtest::startChildRole(kRole, {what, dir});
  if (c.pid <= 0) {
    ADD_FAILURE() << "the child did not start";
    return o;
  }
  std::string report;
  pollfd p{c.fromChild, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, 20000);
    if (n <= 0) break;  // no word within the bound: it hangs
    char buf[4096];
    ssize_t r = ::read(c.fromChild, buf, sizeof buf);
    if (r <= 0) {
      o.hung = false;
      break;
    }
    report.append(buf, static_cast<size_t>(r));
  }
  if (o.hung) ::kill(c.pid, SIGKILL);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  ::close(c.fromChild);
  ::close(c.toChild);
  if (!o.hung) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    o.refused = report.rfind("1\t", 0) == 0;
    o.line = report.size() > 2 ? report.substr(2) : "";
  }
  return o;
}

struct OddFile {
  const char* name;
  const char* open;  // store, append or lock
  std::string file;  // the odd thing, in the folder
  std::function<void(const std::string& path)> make;
  const char* said;  // what the refusal must name
  std::function<void(const std::string& dir)> before = nullptr;
};

void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name; }

void fifo(const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; }
void folder(const std::string& p) { std::filesystem::create_directory(p); }
void device(const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }
// A played store beside the odd companion.
void playedStore(const std::string& dir) {
  ax::PrefStore s(dir);
  s.setInt("coins", 571);
}

class DataFolderFiles : public ::testing::TestWithParam<OddFile> {};

TEST_P(DataFolderFiles, AreOpenedWithoutWaitingAndRefusedUnlessRegular) {
  const OddFile& c = GetParam();
  axtest::TempDir dir;
  if (c.before) c.before(dir.str());
  const std::string path = dir / c.file;
  c.make(path);
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0);

  Outcome o = openInChild(c.open, dir.str());
  ASSERT_FALSE(o.hung) << c.open << " waited on " << c.file << " for ever";
  EXPECT_TRUE(o.refused);
  EXPECT_NE(o.line.find(c.file), std::string::npos) << "the line names the file: " << o.line;
  EXPECT_NE(o.line.find(c.said), std::string::npos) << "the line says what it is: " << o.line;

  struct stat after {};
  ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "left where it was";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ((after.st_mode & S_IFMT), (before.st_mode & S_IFMT));
  if (S_ISDIR(after.st_mode)) {
    EXPECT_TRUE(axtest::listDir(path).empty()) << "nothing was put in it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderFiles,
    ::testing::Values(OddFile{"StoreIsAFifo", "store", "prefs.sqlite", fifo, "FIFO"},
                      OddFile{"StoreIsAFolder", "store", "prefs.sqlite", folder, "folder"},
                      OddFile{"StoreIsADevice", "store", "prefs.sqlite", device, "device"},
                      OddFile{"StoresLogIsAFifo", "store", "prefs.sqlite-wal", fifo, "FIFO", playedStore},
                      OddFile{"StoresSharedIndexIsAFifo", "store", "prefs.sqlite-shm", fifo, "FIFO", playedStore},
                      OddFile{"StoresJournalIsAFolder", "store", "prefs.sqlite-journal", folder, "folder", playedStore},
                      OddFile{"AnalyticsLogIsAFifo", "append", "analytics.jsonl", fifo, "FIFO"},
                      OddFile{"AnalyticsLogIsAFolder", "append", "analytics.jsonl", folder, "folder"},
                      OddFile{"AnalyticsLogIsADevice", "append", "analytics.jsonl", device, "device"},
                      OddFile{"LockIsAFifo", "lock", "axeway.lock", fifo, "FIFO"},
                      OddFile{"LockIsAFolder", "lock", "axeway.lock", folder, "folder"},
                      OddFile{"LockIsADevice", "lock", "axeway.lock", device, "device"}),
    [](const auto& p) { return std::string(p.param.name); });

// The regular files themselves open as before (the analytics log is created, the lock taken).
TEST(DataFolderFiles, RegularFilesOpenAsBefore) {
  axtest::TempDir dir;
  for (const char* what : {"store", "append", "lock"}) {
    Outcome o = openInChild(what, dir.str());
    ASSERT_FALSE(o.hung) << what;
    EXPECT_FALSE(o.refused) << what << ": " << o.line;
  }
  EXPECT_TRUE(axtest::fileExists(dir / "prefs.sqlite"));
  EXPECT_EQ(axtest::readText(dir / "analytics.jsonl"), "{}\n");
  EXPECT_TRUE(axtest::fileExists(dir / ax::DataFolderLock::fileName()));
}

TEST(DataFolderLock, OneHolderAtATimeUntilItLetsGoOrEnds) {
  axtest::TempDir dir;
  ax::DataFolderLock first;
  ASSERT_EQ(first.acquire(dir.str()), ax::DataFolderLock::Result::Held);
  EXPECT_TRUE(first.held());
  const std::string lockFile = dir / ax::DataFolderLock::fileName();
  const std::string bytes = axtest::readText(lockFile);

  // Another process on the same folder finds it taken and changes nothing.
  Outcome other = openInChild("lock", dir.str());
  ASSERT_FALSE(other.hung);
  EXPECT_TRUE(other.refused);
  EXPECT_EQ(other.line, "") << "taken is not an error";
  EXPECT_EQ(axtest::listDir(dir.str()), std::vector<std::string>{ax::DataFolderLock::fileName()});
  EXPECT_EQ(axtest::readText(lockFile), bytes);
  // So does a second taker in this process.
  ax::DataFolderLock second;
  EXPECT_EQ(second.acquire(dir.str()), ax::DataFolderLock::Result::Taken);
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_EQ(second.acquire(dir.str()), ax::DataFolderLock::Result::Held);
  second.release();
  Outcome after = openInChild("lock", dir.str());
  EXPECT_FALSE(after.refused) << "a holder that ended let go";
}

TEST(DataFolderLock, AHolderThatIsKilledLetsGo) {
  axtest::TempDir dir;
  axtest::Child c = axtest::startChildRole(kRole, {"hold", dir.str()});
  ASSERT_GT(c.pid, 0);
  char held = 0;
  ASSERT_EQ(::read(c.fromChild, &held, 1), 1) << "the holder reports";
  ASSERT_EQ(held, '0') << "the child holds the folder";
  ax::DataFolderLock mine;
  EXPECT_EQ(mine.acquire(dir.str()), ax::DataFolderLock::Result::Taken);
  ::kill(c.pid, SIGKILL);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  ::close(c.fromChild);
  ::close(c.toChild);
  EXPECT_EQ(mine.acquire(dir.str()), ax::DataFolderLock::Result::Held);
}

}  // namespace

namespace {

// A folder nothing can write needs no lock (no copy can change it) and gets no lock file.
TEST(DataFolderLock, AReadOnlyFolderNeedsNone) {
  axtest::TempDir dir;
  axtest::ReadOnlyPaths readOnly({dir.str()});
  if (!readOnly.ok()) GTEST_SKIP() << "cannot make a folder read-only here";
  ax::DataFolderLock lock;
  std::string why;
  EXPECT_EQ(lock.acquire(dir.str(), &why), ax::DataFolderLock::Result::Unneeded) << why;
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(axtest::listDir(dir.str()).empty());
}

}  // namespace
