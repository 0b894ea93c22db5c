#pragma once
// One pointer (touch or left mouse button) and the back key, sampled once per
// frame. The window feeds it from platform events; tests and scripted runs feed
// it directly through the same calls.
//
// The interface sees the pointer first (its frame step runs before the game's
// hooks). A touch that lands on an element that takes touches is claimed: from
// the frame of the press to the frame of the release the game-facing
// pointerDown/Held/Up read false, so a tap on a button never steers the runner.
// The interface itself reads the raw* variants.
#include "engine/core/math.h"

namespace ax {

/// What a notch, a rounded corner or the system's bars cover at each edge of the window, in
/// window pixels. The desktop's window has none.
struct SafeInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SafeInsets&) const = default;
};

class Input {
 public:
  /// True on the frame the pointer went down.
  static bool pointerDown();
  /// True while the pointer is held (including the frame it went down).
  static bool pointerHeld();
  /// True on the frame the pointer was released.
  static bool pointerUp();
  /// The same three, whether or not the interface claimed the touch.
  static bool rawPointerDown();
  static bool rawPointerHeld();
  static bool rawPointerUp();
  /// Claims the touch in progress for the interface until it is released (the game stops seeing it
  /// from this frame on). Does nothing while the pointer is up.
  static void claimPointer();
  /// True while the touch in progress (or released this frame) belongs to the interface.
  static bool pointerClaimed();
  /// Pointer position in window pixels, origin bottom-left (as screen UI expects).
  static Vec2 pointerPosition();
  /// True on the frame the back key (Escape or Backspace) was pressed.
  static bool backPressed();
  /// True on the frame function key Fn (1..12) was pressed: testers' keys, such as F3's statistics.
  static bool functionKeyPressed(int n);
  /// Window size in pixels, as the pointer positions are measured.
  static Vec2 screenSize();
  /// With multi-touch off (the default) only the first finger counts.
  static void setMultiTouch(bool enabled);
  static bool multiTouch();

  // Feeding, from the platform layer or a script. Events fed between two
  // beginFrame() calls become visible at the second one.
  static void feedPointerDown(int finger, Vec2 pos);
  static void feedPointerMove(int finger, Vec2 pos);
  static void feedPointerUp(int finger, Vec2 pos);
  static void feedBack();
  /// Function key Fn (1..12); other numbers are ignored.
  static void feedFunctionKey(int n);
  static void feedScreenSize(Vec2 size);
  /// The window's covered edges. Negative or non-finite values, or insets that leave less than
  /// half the window, are refused with one error line (the last good ones stay).
  static void feedSafeInsets(SafeInsets insets);
  /// The covered edges, as the interface lays its buttons and labels out clear of them.
  static SafeInsets safeInsets();
  /// Window hidden (true) or shown (false); read with hiddenChanged().
  static void feedHidden(bool hidden);
  /// True when the window was hidden or shown this frame; hidden() gives which.
  static bool hiddenChanged();
  static bool hidden();
  /// Window focus lost (false) or regained (true); read with focusChanged().
  static void feedFocus(bool focused);
  /// True when the window lost or regained the focus this frame; focused() gives which.
  static bool focusChanged();
  /// False while another window has the focus (true until told otherwise).
  static bool focused();

  /// Latches what was fed since the last frame; called once at the start of every frame.
  static void beginFrame();
  /// Forgets every state (new world, new test).
  static void reset();
};

}  // namespace ax
