#pragma once
// A monkey at the phone (--monkey SEED): every fraction of a second it does something at random,
// on whatever is up: a tap on an element that takes touches (a button, a switch, a cell, a
// panel), a tap or a long press anywhere, a press dragged across the screen (which steers a run),
// the back key, or the app sent to the background and brought back. It never taps the leave
// prompt's quit, which would end the session it is there to stress.
//
// Its draws come from a stream of its own seeded with SEED, so the same seed on a copy of the
// same data folder does the same things; each action is written, as it is done, as the play-script
// step that repeats it (the recording), so a run it broke can be replayed with --script.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/random.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/finger.h"

class Monkey : public ax::Component {
  AX_COMPONENT(Monkey)

 public:
  /// Puts a monkey into the world; the recording, when given, receives every action.
  static Monkey* Start(ax::World& world, uint64_t seed, std::function<void(const std::string&)> record = {});

  /// The shortest and longest pause between two actions, seconds of the unscaled clock.
  static constexpr float MIN_PAUSE = 0.05f, MAX_PAUSE = 0.6f;

  ax::Finger finger;
  /// Actions done so far.
  long Actions() const { return actions_; }

  void onUpdate() override;

 private:
  void Act();
  bool TapSomething();
  bool Press(ax::Vec2 reference, const std::string& note = "");
  ax::Vec2 Anywhere();
  static ax::Vec2 Screen();  // the screen's size in reference units

  ax::RandomStream rng_;
  double nextAt_ = 0;
  long actions_ = 0;
  // What is under way across frames: a drag's steps, a press held, the app away.
  int dragLeft_ = 0;
  ax::Vec2 dragStep_;
  int holdLeft_ = 0;
  bool hidden_ = false;
  double showAt_ = 0;
};
