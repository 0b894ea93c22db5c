/*
 * Turns input events, which may arrive at any moment, into values that hold still for a whole
 * frame. The feed calls write into pending, and beginFrame copies that to cur, which the pointer,
 * back, visibility and focus queries read. Screen size, insets, multi-touch and claims bypass this
 * step and take effect at once. All of it is unguarded static state, so feeding and reading belong
 * on one thread.
 */
#include "engine/input/input.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/log.h"

namespace ax {
namespace {
// What the current frame sees. The down, up, back and Changed flags last one frame; held, pos,
// hidden and focused carry over.
struct PointerState {
  bool down = false, held = false, up = false, back = false;
  Vec2 pos;
  bool hiddenChanged = false, hidden = false;
  bool focusChanged = false, focused = true;
};
// What has been fed so far. beginFrame clears only the one-frame flags, so held, finger and pos
// survive while a touch spans frames.
struct Pending {
  bool down = false, up = false, back = false, hiddenChanged = false, hidden = false;
  bool focusChanged = false, focused = true;
  bool held = false;
  int finger = -1;  // the finger that owns the pointer, -1 when none
  Vec2 pos;
};
PointerState cur;
Pending pending;
Vec2 screen{540, 960};
SafeInsets insets;
bool multi = false;
// Hides the pointer from the unprefixed queries; the raw ones ignore it.
bool claimed = false;
// Function keys F1..F12 as bits 1..12: pressed since the last frame, and this frame.
uint32_t pendingKeys = 0, frameKeys = 0;
}  // namespace

bool Input::pointerDown() { return cur.down && !claimed; }
bool Input::pointerHeld() { return cur.held && !claimed; }
bool Input::pointerUp() { return cur.up && !claimed; }
bool Input::rawPointerDown() { return cur.down; }
bool Input::rawPointerHeld() { return cur.held; }
bool Input::rawPointerUp() { return cur.up; }
bool Input::pointerClaimed() { return claimed; }

void Input::claimPointer() {
  // A release counts as well, so the interface can still claim a touch on its last frame.
  if (cur.held || cur.up) claimed = true;
}
Vec2 Input::pointerPosition() { return cur.pos; }
bool Input::backPressed() { return cur.back; }
Vec2 Input::screenSize() { return screen; }
void Input::setMultiTouch(bool e) { multi = e; }
bool Input::multiTouch() { return multi; }
bool Input::hiddenChanged() { return cur.hiddenChanged; }
bool Input::hidden() { return cur.hidden; }
bool Input::focusChanged() { return cur.focusChanged; }
bool Input::focused() { return cur.focused; }

// With multi-touch on, a new finger takes the pointer over, and the earlier finger's moves and
// release are then ignored.
void Input::feedPointerDown(int finger, Vec2 pos) {
  // Without multi-touch a second finger is ignored while the first is down.
  if (pending.finger != -1 && pending.finger != finger && !multi) return;
  pending.finger = finger;
  pending.down = true;
  pending.held = true;
  pending.pos = pos;
}

void Input::feedPointerMove(int finger, Vec2 pos) {
  // While no finger owns the pointer, a move from any of them is accepted, so the position can
  // change without a press.
  if (pending.finger != -1 && pending.finger != finger) return;
  pending.pos = pos;
}

void Input::feedPointerUp(int finger, Vec2 pos) {
  // Only the owner can release; lifting an ignored second finger must not end the touch.
  if (pending.finger != finger) return;
  pending.finger = -1;
  pending.up = true;
  pending.held = false;
  pending.pos = pos;
}

void Input::feedBack() { pending.back = true; }
void Input::feedFunctionKey(int n) {
  // The range check also keeps the shift within the 32 bits.
  if (n >= 1 && n <= 12) pendingKeys |= 1u << n;
}
bool Input::functionKeyPressed(int n) { return n >= 1 && n <= 12 && (frameKeys & (1u << n)) != 0; }
void Input::feedScreenSize(Vec2 size) {
  // An empty size is dropped and the last good one stays. Insets already stored are not checked
  // again after a resize.
  if (size.x > 0 && size.y > 0) screen = size;
}
void Input::feedSafeInsets(SafeInsets in) {
  // Repeating the current insets costs nothing. New ones are measured against the present screen
  // size, so feed the size first: at 540x960, left plus right may reach 270 and top plus bottom
  // 480.
  if (in == insets) return;
  auto usable = [](float v) { return std::isfinite(v) && v >= 0; };
  bool ok = usable(in.left) && usable(in.top) && usable(in.right) && usable(in.bottom) &&
            in.left + in.right <= screen.x * 0.5f && in.top + in.bottom <= screen.y * 0.5f;
  if (!ok) {
    log::error("Safe-area insets " + std::to_string(in.left) + " " + std::to_string(in.top) + " " +
               std::to_string(in.right) + " " + std::to_string(in.bottom) + " do not fit a " +
               std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) + " window; kept the last ones");
    return;
  }
  insets = in;
}
SafeInsets Input::safeInsets() { return insets; }
void Input::feedHidden(bool h) {
  pending.hiddenChanged = true;
  pending.hidden = h;
}
void Input::feedFocus(bool f) {
  pending.focusChanged = true;
  pending.focused = f;
}

void Input::beginFrame() {
  // A claim lasts until the frame after the release (the release itself stays hidden too).
  if (claimed && (cur.up || !cur.held)) claimed = false;
  cur.down = pending.down;
  cur.up = pending.up;
  // A press and release within one frame still reads as held for that frame.
  cur.held = pending.held || pending.down;
  cur.pos = pending.pos;
  cur.back = pending.back;
  cur.hiddenChanged = pending.hiddenChanged;
  // The state changes only with an event. Hiding and showing within one frame reports a change
  // with the last value.
  if (pending.hiddenChanged) cur.hidden = pending.hidden;
  cur.focusChanged = pending.focusChanged;
  if (pending.focusChanged) cur.focused = pending.focused;
  // Without this, one press would read as a new press on every frame.
  pending.down = pending.up = pending.back = pending.hiddenChanged = pending.focusChanged = false;
  frameKeys = pendingKeys;
  pendingKeys = 0;
}

void Input::reset() {
  cur = {};
  // This also forgets the owning finger: one still on the screen has its release ignored until it
  // presses again.
  pending = {};
  screen = {540, 960};
  insets = {};
  multi = false;
  claimed = false;
  pendingKeys = frameKeys = 0;
}

}  // namespace ax
