#pragma once
// Tests that need a second process (to kill it at a chosen moment) start this same test executable
// again in a role: a routine registered by name, run instead of the tests. The child is a fresh
// process (fork, then exec), so it inherits none of the parent's threads or state.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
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

}  // namespace axtest
