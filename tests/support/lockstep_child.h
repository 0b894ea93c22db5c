#pragma once
// A child role played in lockstep with the test: after each frame the child sends a report (a
// plain struct of its own, starting with the frame's number and ending in a done flag) and waits
// for the parent's go, so the parent knows exactly how far the child has got when it kills it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "tests/support/child_role.h"

namespace axtest {

/// Writes all n bytes to the pipe; false when the other end is gone.
inline bool writeAll(int fd, const void* p, size_t n) { return ::write(fd, p, n) == static_cast<ssize_t>(n); }

/// Reads exactly n bytes from the pipe; false when it ends first.
inline bool readAll(int fd, void* p, size_t n) {
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::read(fd, c, n);
    if (r <= 0) return false;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

/// Child side: plays frames 1, 2, ... while none has set report.done and the frame is below
/// maxFrames. step(f, report) plays frame f and fills the report (its frame is set already); a
/// step that returns false stops the child with code 6. Each report is sent and the parent's go
/// awaited. Returns 0 at the end, 5 when the parent is gone.
template <class Report, class Step>
int reportEachFrame(int out, int in, long maxFrames, Step step) {
  Report r;
  for (long f = 1; f < maxFrames && !r.done; ++f) {
    r.frame = static_cast<int32_t>(f);
    if constexpr (std::is_void_v<std::invoke_result_t<Step&, long, Report&>>) {
      step(f, r);
    } else {
      if (!step(f, r)) return 6;
    }
    char go = 0;
    if (!writeAll(out, &r, sizeof r) || !readAll(in, &go, 1)) return 5;
  }
  return 0;
}

/// Called with each report and the one before it (a default one at first).
template <class Report>
using ReportNote = void (*)(const Report&, const Report&);

/// Parent side: starts the role, answers every report with a go, and lets it run to its end
/// (killAt 0) or kills it with SIGKILL delayUs microseconds after the go for frame killAt.
/// note(report, previous) sees each report, to learn the frames of a run's moments. Expects the
/// child to have exited cleanly, or to have been killed when it was meant to be; returns its
/// last report.
template <class Report, class Note = ReportNote<Report>>
Report runLockstep(const std::string& role, const std::vector<std::string>& args, long killAt, int delayUs,
                   Note note = nullptr) {
  Child c = startChildRole(role, args);
  if (c.pid <= 0) {
    ADD_FAILURE() << "the child " << role << " did not start";
    return {};
  }
  Report last, r;
  bool killed = false;
  while (readAll(c.fromChild, &r, sizeof r)) {
    if constexpr (std::is_pointer_v<Note>) {
      if (note) note(r, last);
    } else {
      note(r, last);
    }
    last = r;
    char go = 1;
    if (::write(c.toChild, &go, 1) != 1) break;
    if (killAt > 0 && r.frame >= killAt) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      ::kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
  }
  ::close(c.fromChild);
  ::close(c.toChild);
  int status = 0;
  EXPECT_EQ(::waitpid(c.pid, &status, 0), c.pid);
  if (killed) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended by itself first";
  else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return last;
}

}  // namespace axtest
