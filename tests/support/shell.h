#pragma once
// Runs a command line through /bin/sh, as system() does, and keeps what it printed. On the
// desktop that is popen; a module under node (the browser build's tests) has no popen, and node's
// own child_process runs the command there, on the same files (the tests see the real file system).
#include <string>

namespace axtest {

/// Runs the command; its standard output goes to *out when given (its standard error too when the
/// command says 2>&1). Returns its exit status, or -1 when it could not be run or was killed.
int runShell(const std::string& command, std::string* out = nullptr);

}  // namespace axtest
