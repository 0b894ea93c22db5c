#pragma once
// Scripted play: a scenario of steps, one a line, that plays the game by name
// as a tester would, headless or in a window. '#' starts a comment.
//
//   wait S          let S seconds of the unscaled clock pass (also while the time scale is 0)
//   frames N        let N frames pass
//   tap TARGET      press and release at the target's centre (two frames); fails when the
//                   target names nothing, is hidden, is not interactable or is covered
//   press X Y       put the finger down at X, Y (one frame)
//   move X Y        move the finger (one frame)
//   release         lift the finger where it is (one frame)
//   drag DX DY S    move the finger by DX, DY over S seconds (putting it down first and
//                   lifting it after when it is not down already)
//   back            the back key (one frame)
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
// A TARGET is a path of element names from the canvas down ("MainMenu/Play"),
// or a field of a live component holding a reference, Type.field or
// Type.field[i] ("UIMenu.play", "UIShop.skin[3]"): the element that field holds.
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

  /// Reads a script; false with "line N: reason" (nothing is kept then).
  bool parse(const std::string& text, std::string& error);
  bool empty() const { return steps_.empty(); }
  /// True when a step writes a screenshot (the frames must then be kept for reading back).
  bool takesScreenshots() const;

  /// The members the application adds to the state line, as the text of a JSON object.
  std::function<std::string()> stateProvider;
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

 private:
  enum class Kind { Wait, Frames, Tap, Press, Move, Release, Drag, Back, State, Read, Screenshot, Ads, Quit };
  struct Step {
    Kind kind;
    int line = 0;
    double a = 0, b = 0, c = 0;
    std::string text;
  };
  bool fail(const Step& s, const std::string& why);

  std::vector<Step> steps_;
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
