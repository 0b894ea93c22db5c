#pragma once
// What some tests need of the machine that the browser build's tests, run under node, do not have.
// A test (or its fixture's SetUp) names its need first and is skipped, saying why, where the need
// cannot be met:
//   AX_NEEDS(axtest::Need::Window);
#include <gtest/gtest.h>

namespace axtest {

enum class Need {
  Window,          // an SDL window with an OpenGL (ES) context
  ChildProcesses,  // a second process: fork and exec, signals to kill it
  Generators,      // the content generators of tools/, run as programs
  DiskAudio,       // SDL's disk audio driver, whose file a test listens to
  FileLocks,       // locks another program sees (flock, fcntl)
  LoadingThread,   // the asset store's background reads
};

/// Why the need cannot be met in this build; empty where it can.
inline const char* missing(Need need) {
#ifdef __EMSCRIPTEN__
  switch (need) {
    case Need::Window:
      return "needs a window with OpenGL: the browser build's tests run under node, which has no page, canvas or "
             "WebGL (the browser check plays the game in Chromium instead)";
    case Need::ChildProcesses:
      return "needs a second process (fork, exec, kill), which a module under node cannot start";
    case Need::Generators:
      return "reruns a content generator of tools/, which the browser build does not build (the desktop suite "
             "checks the generated assets)";
    case Need::DiskAudio:
      return "listens to SDL's disk audio driver, which SDL's browser build lacks (its only device is the browser's "
             "Web Audio)";
    case Need::FileLocks:
      return "needs file locks another program sees: flock and fcntl locks are no-ops in the browser build's C "
             "library (the page holds a Web Lock on the saves instead)";
    case Need::LoadingThread:
      return "needs the asset store's loading thread: the browser build, served without cross-origin isolation, "
             "has no threads and reads each file at once";
  }
#else
  (void)need;
#endif
  return "";
}

}  // namespace axtest

#define AX_NEEDS(need)                                                                            \
  do {                                                                                            \
    if (const char* axWhyNot = ::axtest::missing(need); *axWhyNot != 0) GTEST_SKIP() << axWhyNot; \
  } while (0)
