#pragma once
// A player's finger and device keys, for programs that play the game (a bot, a monkey): the
// pointer pressed, moved and lifted in the interface's reference units (1080 across, from the
// top-left, y down, as play scripts write them), the back key, and the app going to the
// background and coming back. Each action is fed to Input for the coming frame, one action a
// frame, as a finger's events reach a phone's game.
//
// With a recording set, every action is also written as the play-script step that repeats it
// (engine/ui/script_runner.h), with `frames N` for the frames between actions, so a headless run
// with the same seed on a copy of the same data folder replays it frame for frame under --script.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"

namespace ax {

class World;
class GameObject;

class Finger {
 public:
  /// Receives each recorded line, without its line break; unset: nothing is recorded.
  std::function<void(const std::string& line)> record;

  /// True when no action was given for the coming frame yet.
  bool ready() const;
  /// True while the finger is on the screen.
  bool down() const { return down_; }
  /// Where the finger is (or was lifted), in reference units.
  Vec2 at() const { return at_; }

  /// Puts the finger down at a reference point; false when it is down already or an action was
  /// given for the coming frame. A note goes into the recording as the line's comment.
  bool press(World& world, Vec2 reference, const std::string& note = "");
  /// Moves the finger that is down; false when it is not, or an action was given for the frame.
  bool move(World& world, Vec2 reference);
  /// Lifts the finger where it is; false when it is not down, or an action was given.
  bool release();
  /// The device's back key.
  bool back();
  /// The app goes to the background (hidden) or comes back (shown), as a phone's app switch.
  bool setHidden(bool hidden);
  /// Writes a comment line into the recording.
  void note(const std::string& text);

  /// Where an element's centre lies in reference units (what press takes to touch it).
  static Vec2 referenceOf(World& world, GameObject* element);
  /// A reference point as a play script writes it: the shortest text that reads back as the same
  /// float ("540", "1266.5").
  static std::string number(float value);

 private:
  void write(const std::string& step, const std::string& note = "");

  bool down_ = false;
  Vec2 at_;
  Vec2 window_;             // the same point in window pixels
  uint64_t lastFrame_ = 0;  // the frame the last action lands in
  bool any_ = false;
};

}  // namespace ax
