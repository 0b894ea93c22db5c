#pragma once
// Tests that need a second process (to kill it at a chosen moment) start this same test executable
// again in a role: a routine registered by name, run instead of the tests. The child is a fresh
// process (fork, then exec), so it inherits none of the parent's threads or state.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace axtest {

/// A child's routine: its arguments, and its end of the two pipes (reports out, replies in).
using ChildRole = std::function<int(const std::vector<std::string>& args, int out, int in)>;

inline std::map<std::string, ChildRole>& childRoles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

/// Registers a role; use from a static initialiser.
inline bool registerChildRole(const std::string& name, ChildRole role) {
  childRoles()[name] = std::move(role);
  return true;
}

/// Run by the test main: when this process was started as a child, runs its role and returns true
/// with the exit code in *code.
inline bool runChildRole(int argc, char** argv, int* code) {
  const char* role = std::getenv("AX_TEST_ROLE");
  if (!role) return false;
  auto it = childRoles().find(role);
  if (it == childRoles().end()) {
    *code = 99;
    return true;
  }
  *code = it->second(std::vector<std::string>(argv + 1, argv + argc), 3, 4);
  return true;
}

/// A child running a role, with the parent's ends of its pipes.
struct Child {
  pid_t pid = -1;
  int fromChild = -1;  // what the child reports
  int toChild = -1;    // what the parent replies
};

/// Starts this executable as a child in the role; -1 pid on failure.
inline Child startChildRole(const std::string& role, const std::vector<std::string>& args) {
  Child c;
  int up[2], down[2];
  if (::pipe2(up, O_CLOEXEC) != 0) return c;
  if (::pipe2(down, O_CLOEXEC) != 0) {
    ::close(up[0]);
    ::close(up[1]);
    return c;
  }
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  static const std::string exe = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return std::string(buf, n > 0 ? size_t(n) : 0);
  }();
  std::vector<std::string> argStore{exe};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string roleVar = "AX_TEST_ROLE=" + role;
  std::vector<std::string> envStore{roleVar};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("AX_TEST_ROLE=", 0) != 0) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    // The child's ends become fds 3 (reports) and 4 (replies), by way of fds out of their way;
    // dup2 leaves the copies open across the exec.
    int report = ::fcntl(up[1], F_DUPFD_CLOEXEC, 10), reply = ::fcntl(down[0], F_DUPFD_CLOEXEC, 10);
    if (report < 0 || reply < 0 || ::dup2(report, 3) < 0 || ::dup2(reply, 4) < 0) ::_exit(98);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(97);
  }
  ::close(up[1]);
  ::close(down[0]);
  if (pid < 0) {
    ::close(up[0]);
    ::close(down[1]);
    return c;
  }
  c.pid = pid;
  c.fromChild = up[0];
  c.toChild = down[1];
  return c;
}

/// Writes all n bytes to the pipe; false when the other end is gone.
inline bool writeAll(int fd, const void* p, size_t n) { return ::write(fd, p, n) == static_cast<ssize_t>(n); }

/// How a read from the other process ended.
enum class Read { Whole, Ended, TimedOut };

/// Reads exactly n bytes from the pipe, waiting at most `within` for each part of them; Ended
/// when the pipe ends first (the other process is gone).
inline Read readWithin(int fd, void* p, size_t n, std::chrono::milliseconds within) {
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, static_cast<int>(within.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Read::TimedOut;
    ssize_t r = ::read(fd, c, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return Read::Ended;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return Read::Whole;
}

/// Reads exactly n bytes from the pipe, however long it takes; false when it ends first.
inline bool readAll(int fd, void* p, size_t n) {
  return readWithin(fd, p, n, std::chrono::milliseconds(-1)) == Read::Whole;
}

/// How long the parent waits for any one report before it calls the child stuck: far beyond what a
/// boot or a frame takes on a machine shared with other work, well inside the test's own timeout.
constexpr std::chrono::milliseconds kReportTimeout{60000};

/// Closes the parent's ends of the child's pipes and waits for it to end; returns its wait
/// status (-1 when it could not be reaped).
inline int reap(Child& c) {
  for (int* fd : {&c.fromChild, &c.toChild})
    if (*fd >= 0) ::close(std::exchange(*fd, -1));
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(c.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return got == c.pid ? status : -1;
}

/// How a reaped child ended, for a failure message.
inline std::string describeStatus(int status) {
  if (status == -1) return "not reaped";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace axtest
