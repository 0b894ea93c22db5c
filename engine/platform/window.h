#pragma once
// The game's window: one SDL2 window with an OpenGL 3.3 core context. It turns
// platform events into Input feed calls; the renderer draws into its context.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"

namespace ax {

struct WindowOptions {
  std::string title = Application::title();  // what the game calls itself
  int width = 540;                           // portrait, phone-shaped
  int height = 960;
  bool resizable = true;
  bool hidden = false;  // not shown on screen (tests, benchmarks)
  bool vsync = false;   // the swap waits for the display where the driver offers it
};

/// Platform events a test or a scripted demo can queue as if the user made them.
enum class SimulatedEvent {
  MouseDown,
  MouseMove,
  MouseUp,
  FingerDown,
  FingerMove,
  FingerUp,
  BackKey,
  StatsKey,  // F3, the frame-statistics overlay
  Hide,
  Show,
  FocusLost,
  FocusGained,
  Quit
};

struct WindowSize {
  int width = 0, height = 0;
  constexpr bool operator==(const WindowSize&) const = default;
};

class Window {
 public:
  /// The largest width or height of a window: the render target size every OpenGL 3.3 GPU
  /// (Direct3D 10 class hardware) supports, and the renderer draws a window-sized picture.
  static constexpr int kMaxSide = 8192;

  /// Opens the window and its GL context; null (and one error line) when either fails.
  static std::unique_ptr<Window> create(const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Drains pending platform events into Input's feed calls. Also gives the platform the game's
  /// sleep request (Time::sleepTimeout): negative holds the screen saver off while the game runs.
  void pollEvents();
  /// Gives the platform the game's sleep request now (pollEvents does it every frame).
  void applySleepTimeout();
  /// True while the system may blank the screen or start its screen saver.
  bool screenSaverAllowed() const;
  /// Shows the frame drawn into the default framebuffer.
  void swap();
  /// The swap interval the driver accepted: 0 (no waiting), 1 (vsync) or -1 (adaptive vsync).
  int swapInterval() const;
  /// True once the user or the system asked the app to close.
  bool quitRequested() const { return quit_; }
  /// Sets or clears the quit request (a scripted run may end itself this way).
  void requestQuit(bool quit = true) { quit_ = quit; }

  /// Size in window pixels (the units pointer positions use).
  WindowSize size() const;
  /// Size of the default framebuffer in real pixels (larger on high-density screens).
  WindowSize drawableSize() const;
  /// Resizes the window (window pixels); bad sizes are refused with a log line.
  void setSize(int width, int height);
  /// What a notch, rounded corners or the system's bars cover, in window pixels (the page says
  /// so on a phone); every world shown in the window lays its interface out clear of them.
  void setSafeInsets(const SafeInsets& insets);
  /// Width / height of the window.
  float aspect() const;
  /// Name of the SDL video driver in use ("offscreen", "x11", ...).
  std::string videoDriver() const;
  /// The GL version string of the context.
  std::string glVersion() const;
  /// Looks up an OpenGL entry point of the current context (the renderer loads its functions
  /// through it); null when the driver has none of that name.
  static void* glProcAddress(const char* name);
  /// Runs hook just before the window's GL context is destroyed, so whoever loaded its entry
  /// points forgets them and never calls into a dead context.
  void onContextRelease(std::function<void()> hook);

  /// Queues an event for the next pollEvents. Mouse positions are window pixels and finger
  /// positions fractions of the window, both counted from the top-left as the platform reports them.
  void simulate(SimulatedEvent event, Vec2 position = {}, long long finger = 0);

  /// Parses "WxH" (e.g. "540x960"), each side 1 to kMaxSide; false on anything else.
  static bool parseSize(const std::string& text, int& width, int& height);

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  void handleEvent(const void* event);
  std::unique_ptr<Impl> impl_;
  SafeInsets insets_;
  bool quit_ = false;
};

}  // namespace ax
