/*
 * Two builds of one function, chosen at compile time: one reads the child's output through a pipe,
 * the other passes it through a scratch file, and both fold a failed start or death by signal into
 * -1.
 */
#include "tests/support/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <stdlib.h>

#include <filesystem>

#include "tests/support/read_text.h"

// The command's output goes to a file the test then reads, which spares copying bytes between node's
// memory and the module's.
// clang-format off
EM_JS(int, axtest_run_shell, (const char* command, const char* outPath), {
  var child = require("child_process");
  var fs = require("fs");
  var run = child.spawnSync("/bin/sh", ["-c", UTF8ToString(command)],
                            {stdio: ["ignore", "pipe", "inherit"], maxBuffer: 1 << 30});
  if (run.error || run.status === null) return -1;
  fs.writeFileSync(UTF8ToString(outPath), run.stdout);
  return run.status;
});
// clang-format on
#endif

namespace axtest {

int runShell(const std::string& command, std::string* out) {
#ifdef __EMSCRIPTEN__
  std::string path = (std::filesystem::temp_directory_path() / "axtest-shell-XXXXXX").string();
  // Creates the file and overwrites the X's in path itself, so the later uses of path name this
  // very file.
  int fd = ::mkstemp(path.data());
  if (fd < 0) return -1;
  ::close(fd);
  int status = axtest_run_shell(command.c_str(), path.c_str());
  // After a failed run the file is still empty, so *out becomes empty too.
  if (out) *out = readText(path);
  std::filesystem::remove(path);
  return status;
#else
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = std::move(text);
  // pclose gives a wait status, not an exit code: on Linux "exit 3" arrives as 768 and is returned
  // as 3.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace axtest
