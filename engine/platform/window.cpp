#include "engine/platform/window.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

extern "C" int axeway_has_page();  // engine/platform/browser_library.js
#endif

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace ax {

namespace {
// Touch fingers get small ids from 1 up; the mouse is finger 0.
constexpr int kMaxFingers = 10;
#ifdef __EMSCRIPTEN__
// The window on the page's canvas (there is only one), for the page's calls below.
Window* g_pageWindow = nullptr;
// The page may tell the insets before the game has made its window.
SafeInsets g_pageInsets;
#endif
}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool hidden = false;
  bool focused = true;  // as the game first assumes; the platform reports changes
  bool mouseHeld = false;
  int sleepApplied = 1;  // the sleep request last given to the platform: <0 never, else allowed
  int swapInterval = 0;
  // An entry means something only while fingerUsed is true at the same index; a lifted finger's id
  // stays behind.
  std::array<SDL_FingerID, kMaxFingers> fingers{};
  std::array<bool, kMaxFingers> fingerUsed{};
  std::vector<std::function<void()>> contextReleaseHooks;

  // Finds the slot a finger already has or, with allocate, takes the lowest free one; -1 if there
  // is none. SDL's ids can be large, while the game sees slot + 1: fingers 700 and 812 become 1
  // and 2, and once 700 lifts the next new finger is 1 again.
  int fingerSlot(SDL_FingerID id, bool allocate) {
    for (int i = 0; i < kMaxFingers; ++i)
      if (fingerUsed[i] && fingers[i] == id) return i;
    if (!allocate) return -1;
    for (int i = 0; i < kMaxFingers; ++i)
      if (!fingerUsed[i]) {
        fingerUsed[i] = true;
        fingers[i] = id;
        return i;
      }
    return -1;
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
#ifdef __EMSCRIPTEN__
  if (g_pageWindow == this) g_pageWindow = nullptr;
#endif
  if (impl_->context) {
    for (auto& hook : impl_->contextReleaseHooks) hook();
    SDL_GL_DeleteContext(impl_->context);
  }
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::create(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0 || options.width > kMaxSide || options.height > kMaxSide) {
    log::error("Window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
               " is not usable");
    return nullptr;
  }
#ifdef __EMSCRIPTEN__
  // SDL draws on the page's canvas; without a page (a program under node) it would abort.
  if (!axeway_has_page()) {
    log::error("Cannot open a window: there is no page with a canvas to draw on");
    return nullptr;
  }
#endif
  // A touch is a touch: no synthetic mouse events, no synthetic touches from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // The screen sleeps as the system decides unless the game asks otherwise (Time::setSleepTimeout):
  // SDL would hold the screen saver off for every window by itself.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log::error(std::string("Cannot start SDL video: ") + SDL_GetError());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  std::unique_ptr<Window> self(new Window(std::move(impl)));
  Impl& d = *self->impl_;

  SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
  // The browser offers WebGL 2, an OpenGL ES 3.0 context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A scene rendered at the window's size is drawn straight into the window, so the window
  // has depth (and stencil, for the shadows) of its own.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

#ifdef __EMSCRIPTEN__
  // The page asks for the canvas in device pixels and sizes it on the screen itself, so the game's
  // window pixels are the screen's own and the text is drawn at their density; the page resizes it
  // (axeway_canvas_size) when the screen turns.
  Uint32 flags = SDL_WINDOW_OPENGL;
#else
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
#endif
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  d.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                              options.height, flags);
  if (!d.window) {
    log::error(std::string("Cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  d.context = SDL_GL_CreateContext(d.window);
  if (!d.context) {
#ifdef __EMSCRIPTEN__
    log::error(std::string("Cannot create a WebGL 2 context: ") + SDL_GetError());
#else
    log::error(std::string("Cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
#endif
    return nullptr;
  }
  SDL_GL_MakeCurrent(d.window, d.context);
  if (options.vsync) {
    // Adaptive first (tears only when late), then plain vsync.
    if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  } else {
    SDL_GL_SetSwapInterval(0);  // some drivers refuse; then they pace as they like
  }
  d.swapInterval = SDL_GL_GetSwapInterval();
  WindowSize s = self->size();
  Input::feedScreenSize(Vec2(float(s.width), float(s.height)));
#ifdef __EMSCRIPTEN__
  g_pageWindow = self.get();
  self->setSafeInsets(g_pageInsets);
#endif
  return self;
}

void Window::pollEvents() {
  applySleepTimeout();
  // A new world forgets the input state; the window it is shown in stays as it was.
  WindowSize s = size();
  Input::feedScreenSize(Vec2(float(s.width), float(s.height)));
  Input::feedSafeInsets(insets_);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(&e);
}

// Calls SDL only when the request flips. Every timeout of 0 or more counts as allowed, so going
// from 30 to 60 does nothing, while going from 30 to -1 turns the screen saver off. sleepApplied
// can begin at 1 because create() leaves the screen saver allowed.
void Window::applySleepTimeout() {
  int want = Time::sleepTimeout() < 0 ? -1 : 1;
  if (want == impl_->sleepApplied) return;
  impl_->sleepApplied = want;
  if (want < 0) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

bool Window::screenSaverAllowed() const { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

// The pointer must be to an SDL_Event. The window size is read anew for each event, so that
// positions are converted with the size the window has now.
void Window::handleEvent(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  Impl& d = *impl_;
  WindowSize s = size();
  // Used to flip rows: at a height of 960, mouse row 0 becomes 959 and row 959 becomes 0.
  const float h = float(s.height);
  // SDL counts rows from the top; the game counts them from the bottom.
  auto mousePos = [&](int x, int y) { return Vec2(float(x), h - 1.0f - float(y)); };
  // SDL gives touches as fractions of the window; they are clamped so that a position past an edge
  // lands on it. In a 540x960 window (0.5, 0.25) becomes (270, 720).
  auto touchPos = [&](float nx, float ny) {
    return Vec2(std::clamp(nx, 0.0f, 1.0f) * float(s.width), (1.0f - std::clamp(ny, 0.0f, 1.0f)) * h);
  };
  // Several SDL events can tell of one change, such as minimised and hidden, so only a flip
  // reaches Input.
  auto setHidden = [&](bool hidden) {
    if (d.hidden == hidden) return;
    d.hidden = hidden;
    Input::feedHidden(hidden);
  };
  auto setFocused = [&](bool focused) {
    if (d.focused == focused) return;
    d.focused = focused;
    Input::feedFocus(focused);
  };

  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      setHidden(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      setHidden(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          setHidden(true);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          setHidden(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          setFocused(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          setFocused(true);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Input::feedScreenSize(Vec2(float(e.window.data1), float(e.window.data2)));
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // A key held down counts as one press; the system's repeats are dropped.
      if (e.key.repeat) break;
      // Escape, Backspace and the Android back key all mean back. The function keys are passed on
      // by number, F1 as 1 up to F12 as 12.
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_AC_BACK)
        Input::feedBack();
      else if (e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F12)
        Input::feedFunctionKey(int(e.key.keysym.sym - SDLK_F1) + 1);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Mouse events that SDL makes from touches carry SDL_TOUCH_MOUSEID. They are skipped here
      // even if the hint did not stop them, since the finger events already report the touch.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      d.mouseHeld = true;
      Input::feedPointerDown(0, mousePos(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // Hovering is not reported: moves count only between a press and a release of the left
      // button.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !d.mouseHeld) break;
      Input::feedPointerMove(0, mousePos(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // A release whose press was not seen here has no pointer to lift.
      if (!d.mouseHeld) break;
      d.mouseHeld = false;
      Input::feedPointerUp(0, mousePos(e.button.x, e.button.y));
      break;
    case SDL_FINGERDOWN: {
      int slot = d.fingerSlot(e.tfinger.fingerId, true);
      // With ten fingers down an eleventh gets -1 and is dropped. Its moves and its lift do not
      // allocate, so they find no slot and are dropped as well, even if one has become free
      // meanwhile.
      if (slot >= 0) Input::feedPointerDown(slot + 1, touchPos(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERMOTION: {
      int slot = d.fingerSlot(e.tfinger.fingerId, false);
      if (slot >= 0) Input::feedPointerMove(slot + 1, touchPos(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      int slot = d.fingerSlot(e.tfinger.fingerId, false);
      if (slot >= 0) {
        // Frees the slot for the next finger; the local copy still names the right pointer for the
        // lift below.
        d.fingerUsed[slot] = false;
        Input::feedPointerUp(slot + 1, touchPos(e.tfinger.x, e.tfinger.y));
      }
      break;
    }
    default:
      break;
  }
}

// Queues the event instead of handling it, so it takes effect at the next pollEvents(), in order
// with what is queued already. The position is in SDL's terms: window units with row 0 at the top
// for the mouse, fractions from 0 to 1 for touches. The finger id is used by the touch events
// only.
void Window::simulate(SimulatedEvent event, Vec2 position, long long finger) {
  SDL_Event e{};
  Uint32 windowId = SDL_GetWindowID(impl_->window);
  auto mouseButton = [&](Uint32 type) {
    e.type = type;
    e.button.windowID = windowId;
    // An ordinary mouse: with SDL_TOUCH_MOUSEID here handleEvent would skip the event.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(position.x);
    e.button.y = int(position.y);
  };
  auto touch = [&](Uint32 type) {
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = SDL_FingerID(finger);
    e.tfinger.x = position.x;
    e.tfinger.y = position.y;
    e.tfinger.pressure = 1;
    e.tfinger.windowID = windowId;
  };
  auto windowEvent = [&](Uint8 what) {
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
  };
  switch (event) {
    case SimulatedEvent::MouseDown:
      mouseButton(SDL_MOUSEBUTTONDOWN);
      break;
    case SimulatedEvent::MouseUp:
      mouseButton(SDL_MOUSEBUTTONUP);
      break;
    case SimulatedEvent::MouseMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = windowId;
      e.motion.which = 0;
      e.motion.x = int(position.x);
      e.motion.y = int(position.y);
      break;
    case SimulatedEvent::FingerDown:
      touch(SDL_FINGERDOWN);
      break;
    case SimulatedEvent::FingerMove:
      touch(SDL_FINGERMOTION);
      break;
    case SimulatedEvent::FingerUp:
      touch(SDL_FINGERUP);
      break;
    case SimulatedEvent::BackKey:
      e.type = SDL_KEYDOWN;
      e.key.windowID = windowId;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = SDLK_ESCAPE;
      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      break;
    case SimulatedEvent::StatsKey:
      e.type = SDL_KEYDOWN;
      e.key.windowID = windowId;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = SDLK_F3;
      e.key.keysym.scancode = SDL_SCANCODE_F3;
      break;
    case SimulatedEvent::Hide:
      // Only the event is made up; the real window is not minimised.
      windowEvent(SDL_WINDOWEVENT_MINIMIZED);
      break;
    case SimulatedEvent::Show:
      windowEvent(SDL_WINDOWEVENT_RESTORED);
      break;
    case SimulatedEvent::FocusLost:
      windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
      break;
    case SimulatedEvent::FocusGained:
      windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case SimulatedEvent::Quit:
      e.type = SDL_QUIT;
      break;
  }
  // A result of 0 means an event filter dropped the event, which is not logged; below 0 the queue
  // did not take it.
  if (SDL_PushEvent(&e) < 0) log::warning(std::string("Cannot queue an event: ") + SDL_GetError());
}

void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

int Window::swapInterval() const { return impl_->swapInterval; }

WindowSize Window::size() const {
  WindowSize s;
  SDL_GetWindowSize(impl_->window, &s.width, &s.height);
  return s;
}

WindowSize Window::drawableSize() const {
  WindowSize s;
  SDL_GL_GetDrawableSize(impl_->window, &s.width, &s.height);
  return s;
}

void Window::setSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    log::error("Window size " + std::to_string(width) + "x" + std::to_string(height) + " is not usable");
    return;
  }
  SDL_SetWindowSize(impl_->window, width, height);
  // Read back because the system may grant another size than the one asked for; Input gets the
  // size the window reports.
  WindowSize s = size();
  Input::feedScreenSize(Vec2(float(s.width), float(s.height)));
}

void Window::setSafeInsets(const SafeInsets& insets) {
  insets_ = insets;
  Input::feedSafeInsets(insets);
}

// A window with no height gives 1, which avoids a division by zero.
float Window::aspect() const {
  WindowSize s = size();
  return s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
}

std::string Window::videoDriver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

std::string Window::glVersion() const {
  // Asked of the context itself, without the renderer's entry points.
  constexpr unsigned kGlVersion = 0x1F02;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* v = get ? get(kGlVersion) : nullptr;
  return v ? reinterpret_cast<const char*>(v) : "";
}

void* Window::glProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

// The destructor calls the hooks in the order they were added, so whatever a hook refers to must
// live at least as long as the window.
void Window::onContextRelease(std::function<void()> hook) { impl_->contextReleaseHooks.push_back(std::move(hook)); }

// Reads "540x960" as 540 and 960. The whole text has to match: "540x", "x960", " 540x960" and
// "540x960x2" give false, as do sides outside 1 to kMaxSide, and then width and height are left
// untouched.
bool Window::parseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  int w = 0, h = 0;
  const char* b = text.data();
  auto r1 = std::from_chars(b, b + x, w);
  auto r2 = std::from_chars(b + x + 1, b + text.size(), h);
  // from_chars stops without an error at the first character that is not part of the number, so
  // the end pointers are checked too; the error codes catch missing digits and values too large
  // for an int.
  if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != b + text.size()) return false;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace ax

#ifdef __EMSCRIPTEN__
// What the page tells the window (web/page.js calls these through the module).
extern "C" {
/// The browser's back navigation: the phone's back key.
EMSCRIPTEN_KEEPALIVE void axeway_back_key() {
  if (ax::g_pageWindow) ax::g_pageWindow->simulate(ax::SimulatedEvent::BackKey);
}
/// The canvas's new size in device pixels (the screen turned, the page was resized).
EMSCRIPTEN_KEEPALIVE void axeway_canvas_size(int width, int height) {
  if (ax::g_pageWindow) ax::g_pageWindow->setSize(width, height);
}
/// What the phone's notch, corners and bars cover at each edge of the canvas, in device pixels.
EMSCRIPTEN_KEEPALIVE void axeway_safe_insets(float left, float top, float right, float bottom) {
  ax::g_pageInsets = {left, top, right, bottom};
  if (ax::g_pageWindow) ax::g_pageWindow->setSafeInsets(ax::g_pageInsets);
}
}
#endif
