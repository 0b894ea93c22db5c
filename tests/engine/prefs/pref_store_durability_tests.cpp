// A saving process killed at chosen moments: every flush that completed must still be there,
// and the file must always open and pass SQLite's integrity check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr int kKeys = 8;
constexpr int32_t kOpening = -1;  // reported just before the child opens the store
const char* const kRole = "save-forever";

std::string textOf(int round) { return "round " + std::to_string(round) + std::string(size_t(round % 300), 'x'); }

// The child: reports that it is opening the store, then after every flush (one round written into
// every key) the round it completed. It never ends by itself.
int saveForever(const std::vector<std::string>& args, int out, int) {
  if (args.size() != 1) return 2;
  ax::log::setQuiet(true);
  int32_t marker = kOpening;
  // Four bytes are below PIPE_BUF, so the parent never reads half a marker.
  if (!axtest::writeAll(out, &marker, sizeof marker)) return 5;
  ax::PrefStore s(args[0]);
  if (!s.isPersistent()) return 3;
  int32_t round = s.getInt("round", 0);
  for (;;) {
    ++round;
    for (int k = 0; k < kKeys; ++k) s.setInt("k" + std::to_string(k), round);
    s.setString("text", textOf(round));
    s.setFloat("half", float(round) * 0.5f);
    if (round % 2) s.setInt("odd", round);
    else s.deleteKey("odd");
    s.setInt("round", round);
    if (!s.flush()) return 4;
    if (!axtest::writeAll(out, &round, sizeof round)) return 5;
  }
}

const bool registered = axtest::registerChildRole(kRole, saveForever);

}  // namespace

TEST(PrefStoreDurability, EveryCompletedFlushSurvivesSigkill) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  axtest::TempDir dir;
  std::mt19937 rng(20240611);
  int lastCompleted = 0;
  const int kRounds = 40;

  for (int r = 0; r < kRounds; ++r) {
    // Mostly a few flushes in, every fifth while the child is still opening the store; then a
    // short delay, so the kill cuts the open or the next flush anywhere, or lands between flushes.
    const int flushes = r % 5 == 0 ? 0 : 1 + int(rng() % 8);
    const int delayUs = int(rng() % 3000);
    SCOPED_TRACE("kill " + std::to_string(r) + ": " + std::to_string(delayUs) + " us after " + std::to_string(flushes) +
                 " flushes");
    axtest::Child c = axtest::startChildRole(kRole, {dir.str()});
    ASSERT_GT(c.pid, 0) << "the child did not start";
    int32_t marker = 0;
    for (int reported = -1; reported < flushes; ++reported) {
      const axtest::Read got = axtest::readWithin(c.fromChild, &marker, sizeof marker, axtest::kReportTimeout);
      if (got != axtest::Read::Whole) {
        ::kill(c.pid, SIGKILL);
        const int status = axtest::reap(c);
        FAIL() << "the child reported "
               << (reported < 0 ? "nothing" : "its opening and " + std::to_string(reported) + " flushes")
               << (got == axtest::Read::TimedOut ? " and then nothing for a minute" : " and stopped") << " ("
               << axtest::describeStatus(status) << ")";
      }
      if (reported >= 0) lastCompleted = marker;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(c.pid, SIGKILL);
    // Flushes that completed before the kill reported themselves too.
    while (axtest::readAll(c.fromChild, &marker, sizeof marker)) lastCompleted = marker;
    const int status = axtest::reap(c);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself (" << axtest::describeStatus(status) << ")";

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
  RecordProperty("completedFlushes", lastCompleted);
}
