// A saving process killed at random moments: every flush that completed must still be there,
// and the file must always open and pass SQLite's integrity check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace {

constexpr int kKeys = 8;

std::string textOf(int round) { return "round " + std::to_string(round) + std::string(size_t(round % 300), 'x'); }

// The child: every flush writes one round into every key, then reports the round on the pipe.
[[noreturn]] void saveForever(const std::string& dir, int out) {
  ax::log::setQuiet(true);
  ax::PrefStore s(dir);
  if (!s.isPersistent()) ::_exit(3);
  int round = s.getInt("round", 0);
  for (;;) {
    ++round;
    for (int k = 0; k < kKeys; ++k) s.setInt("k" + std::to_string(k), round);
    s.setString("text", textOf(round));
    s.setFloat("half", float(round) * 0.5f);
    if (round % 2) s.setInt("odd", round);
    else s.deleteKey("odd");
    s.setInt("round", round);
    if (!s.flush()) ::_exit(4);
    // Four bytes are below PIPE_BUF, so the parent never reads half a marker.
    if (::write(out, &round, sizeof round) != sizeof round) ::_exit(5);
  }
}

}  // namespace

TEST(PrefStoreDurability, EveryCompletedFlushSurvivesSigkill) {
  axtest::TempDir dir;
  std::mt19937 rng(20240611);
  int lastCompleted = 0;
  int roundsWithProgress = 0;
  const int kRounds = 40;

  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE("kill " + std::to_string(r));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      saveForever(dir.str(), fds[1]);
    }
    ::close(fds[1]);

    // Mostly mid-loop, sometimes while the child is still opening the file.
    int delayUs = (r % 5 == 0) ? int(rng() % 3000) : int(rng() % 150000);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";

    int marker = 0, before = lastCompleted;
    while (::read(fds[0], &marker, sizeof marker) == sizeof marker) lastCompleted = marker;
    ::close(fds[0]);
    if (lastCompleted > before) ++roundsWithProgress;

    ax::LogCapture log;
    ax::PrefStore s(dir.str());
    ASSERT_TRUE(s.isPersistent());
    ASSERT_EQ(log.count(ax::LogLevel::Error), 0u);
    ASSERT_TRUE(s.integrityCheck());
    int round = s.getInt("round", 0);
    // The flush in flight at the kill may have landed without its marker; nothing later can.
    ASSERT_GE(round, lastCompleted) << "a completed flush was lost";
    ASSERT_LE(round, lastCompleted + 1);
    if (round == 0) {
      ASSERT_FALSE(s.hasKey("k0")) << "keys without a completed flush";
    } else {
      for (int k = 0; k < kKeys; ++k) ASSERT_EQ(s.getInt("k" + std::to_string(k), -1), round) << "half a flush";
      ASSERT_EQ(s.getString("text"), textOf(round));
      ASSERT_EQ(s.getFloat("half"), float(round) * 0.5f);
      ASSERT_EQ(s.hasKey("odd"), round % 2 == 1);
    }
    lastCompleted = round;  // the next child continues from what is on disk
  }
  auto names = axtest::listDir(dir.str());
  for (auto& n : names) EXPECT_EQ(n.find("corrupt"), std::string::npos) << n;
  // Guard against a test that never saw a completed flush (a slow disk may still leave some
  // rounds without one).
  EXPECT_GE(roundsWithProgress, kRounds / 4);
  RecordProperty("completedFlushes", lastCompleted);
}
