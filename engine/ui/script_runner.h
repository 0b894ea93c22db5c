#pragma once
// Scripted play: a scenario of steps, one a line, that plays the game by name
// as a tester would, headless or in a window. '#' starts a comment.
//
//   wait S          let S seconds of the unscaled clock pass (also while the time scale is 0)
//   wait until TARGET [visible|interactable|gone] [timeout S]
//                   let frames pass until the target is shown (visible, the default), would take
//                   a tap (interactable: shown, enabled, not covered, and no tween or one-shot
//                   animation moves it or a parent) or is gone (names nothing or is hidden);
//                   fails when S seconds of the unscaled clock pass first
//   wait state NAME [timeout S]
//                   until the application's state (as the state line writes it) is NAME
//   wait idle [timeout S]
//                   until nothing is under way on the interface: the application reports nothing
//                   pending (no switch, no blocker) and no interface tween or one-shot panel
//                   animation runs
//   frames N        let N frames pass
//   tap TARGET      press and release at the target's centre (two frames); fails when the
//                   target names nothing, is hidden, is not interactable or is covered
//   press X Y       put the finger down at X, Y (one frame)
//   move X Y        move the finger (one frame)
//   release         lift the finger where it is (one frame)
//   drag DX DY S    move the finger by DX, DY over S seconds (putting it down first and
//                   lifting it after when it is not down already)
//   back            the back key (one frame)
//   hide            the app goes to the background: the window is hidden and loses the focus
//                   (one frame)
//   show            the app comes back: shown and focused (one frame)
//   state           print the state line (JSON) on stdout
//   read TARGET     print the target's line (JSON) on stdout
//   screenshot FILE write the last drawn frame as PNG (skipped, with a note, when headless)
//   ads close       close the ad on screen now (fails when none is up)
//   ads finish      play the ad on screen to its end at once, then close it
//   quit            end the run
//
// X, Y, DX and DY are reference canvas units (1080 across) from the top-left
// of the window, y down, so a script works at any window size.
//
// A wait without a timeout gives up after kDefaultTimeout seconds. Waiting on what the game shows,
// rather than for a fixed time, keeps a script right on a slow machine, where a screen may come up
// later than it does on a fast one.
//
// A TARGET is a path of element names from the canvas down ("MainMenu/Play"),
// or a field of a live component holding a reference, Type.field or
// Type.field[i] ("UIMenu.play", "UIShop.skin[3]"): the element that field holds.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ax {

class World;
class GameObject;

class ScriptRunner {
 public:
  enum class Status { Running, Finished, Quit, Failed };
  /// Seconds of the unscaled clock a wait until/state/idle gives the game when it names no timeout.
  static constexpr float kDefaultTimeout = 30;

  /// Reads a script; false with "line N: reason" (nothing is kept then).
  bool parse(const std::string& text, std::string& error);
  bool empty() const { return steps_.empty(); }
  /// True when a step writes a screenshot (the frames must then be kept for reading back).
  bool takesScreenshots() const;

  /// The members the application adds to the state line, as the text of a JSON object.
  std::function<std::string()> stateProvider;
  /// The application's state by name, as the state line writes it (what wait state compares).
  std::function<std::string()> stateName;
  /// The names wait state may use; a script naming another is refused. Empty: any name.
  std::vector<std::string> knownStates;
  /// Why the application is not idle ("" when it is): a pending switch, a raised blocker.
  std::function<std::string()> pending;
  /// Runs an ads step ("close" or "finish"); false with a reason. Unset: ads steps fail.
  std::function<bool(const std::string& what, std::string& error)> ads;
  /// Writes the last drawn frame to a PNG file; false with a reason. Unset: screenshots are skipped.
  std::function<bool(const std::string& path, std::string& error)> screenshot;
  /// Where state and read lines go (stdout by default) and notes and failures (stderr).
  std::FILE* out = stdout;
  std::FILE* err = stderr;

  /// Runs the steps due before the next frame and feeds their input; call once before every frame.
  /// Running: run the frame. Finished: the script ran out. Quit: a quit step. Failed: see failure().
  Status beforeFrame(World& world);
  /// "line N: why" of the failed step.
  const std::string& failure() const { return failure_; }

  /// Where a reference point (canvas units from the top-left) lands on the window, in pixels.
  static Vec2 windowPoint(World& world, Vec2 reference);
  /// The element a target names; nullptr with a reason.
  static GameObject* resolve(World& world, const std::string& target, std::string& error);
  /// The state line: frame, time, timeScale, then the application's members.
  std::string stateLine() const;
  /// The read line of an element.
  static std::string readLine(World& world, GameObject* element, const std::string& target);
  /// Why a tap on the element would not land on it ("" when it would).
  static std::string tapBlocker(World& world, GameObject* element);
  /// Why the element would not take a tap now ("" when it would): what tapBlocker says, or a
  /// tween or a one-shot animation still moving it (wait until ... interactable).
  static std::string notTappable(World& world, GameObject* element);
  /// Feeds the app going to the background (hidden and unfocused) or coming back.
  static void feedVisibility(bool hidden);
  /// What is under way on the interface: a running tween or one-shot animation under a canvas
  /// ("" when nothing is).
  static std::string interfaceBusy(World& world);
  /// Bytes the parsed steps take (their texts included).
  size_t storedBytes() const;

 private:
  enum class Kind : uint8_t {
    Wait,
    WaitUntil,
    WaitState,
    WaitIdle,
    Frames,
    Tap,
    Press,
    Move,
    Release,
    Drag,
    Back,
    Hide,
    Show,
    State,
    Read,
    Screenshot,
    Ads,
    Quit
  };
  enum class Condition : uint8_t { Visible, Interactable, Gone };
  // A step is a few numbers; its text (a target, a state, a file) sits once in texts_, however
  // many steps name it, so a long script costs little more than its steps.
  struct Step {
    Kind kind = Kind::Quit;
    Condition condition = Condition::Visible;
    int32_t line = 0;
    double a = 0;        // seconds, frames, x or dx
    float b = 0, c = 0;  // y or dy, a drag's seconds, a wait's timeout
    uint32_t text = 0;
  };
  bool fail(const Step& s, const std::string& why);
  const std::string& text(const Step& s) const { return texts_[s.text]; }
  /// The step as the script wrote it, for failures ("wait until UIMenu.play interactable").
  std::string describe(const Step& s) const;
  /// "" when the wait's condition holds, else what the game shows instead.
  std::string unmet(World& world, const Step& s) const;

  std::vector<Step> steps_;
  std::vector<std::string> texts_;  // texts_[0] is the empty text
  size_t next_ = 0;
  // The step under way across frames.
  bool busy_ = false;
  int phase_ = 0;
  double until_ = 0;
  long framesLeft_ = 0;
  Vec2 from_, to_;
  bool dragPressed_ = false;
  double dragStart_ = 0;
  // The finger.
  bool down_ = false;
  Vec2 finger_;
  bool fingerKnown_ = false;
  std::string failure_;
};

}  // namespace ax
