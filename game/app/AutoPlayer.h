#pragma once
// A player inside the game (--autoplay): it plays as a person with the phone would, from
// whatever screen is up, for as long as the session runs. On the track it looks ahead of the
// runner through the physics queries and the stage's objects (TrackView), picks a line
// (RunPlanner) that chops the trees, gathers the bystanders and keeps out of walls, rocks, the
// water and the monsters' eyes, and steers along it with the finger, pressed, dragged and lifted
// in screen units as a thumb does. On every screen it taps what a player taps, once the screen
// has come up and takes the touch: play, continue, sometimes the video, a skin when the coins
// are there, the collection, now and then a pause and its resume, the ads' close buttons.
//
// Skill runs from 0 (a clumsy player: he sees less of the track, reacts late, overshoots and
// wobbles, is slow to tap) to 1 (sharp). Everything it draws comes from a random stream of its
// own, seeded from the session's seed, so a headless session repeats itself and the game's own
// draws are those of a session without it.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/finger.h"
#include "game/app/RunPlanner.h"
#include "game/app/TrackView.h"

class AutoPlayer : public ax::Component {
  AX_COMPONENT(AutoPlayer)

 public:
  /// What the player reads off the application: the screen state by name (as play scripts see it),
  /// and what keeps the interface from taking a tap ("" when nothing does).
  struct Screens {
    std::function<std::string()> state;
    std::function<std::string()> pending;
  };

  /// Puts a player of the given skill (0 to 1) into the world; its finger is his. The recording,
  /// when given, receives every action as a play-script line.
  static AutoPlayer* Start(ax::World& world, float skill, uint64_t seed, Screens screens,
                           std::function<void(const std::string&)> record = {});

  float skill = 1;
  ax::Finger finger;
  Screens screens;

  /// Runs he finished since he started: won and lost.
  int Wins() const { return wins_; }
  int Losses() const { return losses_; }

  void onUpdate() override;

 private:
  // A tap he means to make: the first of the targets that takes the touch, once he has looked
  // long enough; dropped when none does in time. "back" is the back key.
  struct Intent {
    std::vector<std::string> targets;
    double notBefore = 0, giveUpAt = 0;
  };

  void Decide(const std::string& state, double now);
  void Mean(std::vector<std::string> targets, double now, double patience = 20);
  bool TryIntent(double now);
  bool WatchAd(double now);
  void Drive();
  void LetGo();
  double Think();
  bool Chance(float p) { return rng_.value() < p; }
  ax::GameObject* Find(const std::string& target) const;
  bool Shown(const std::string& target) const;
  bool Tappable(const std::string& target) const;
  int Number(const std::string& target) const;

  ax::RandomStream rng_;
  uint64_t salt_ = 0;      // which things he misjudges, and how
  double lapseUntil_ = 0;  // game time his thumb rests until
  std::optional<Intent> intent_;
  bool tapping_ = false;
  std::string lastState_;
  double stateSince_ = 0;
  double quietUntil_ = 0;  // no new decision on this screen before
  int actionsHere_ = 0;    // taps on the screen that is up (the shop, the collection)
  double nextPauseAt_ = -1;
  int shopPrice_ = 4000;  // the price the shop showed last
  bool soldOut_ = false;
  bool watching_ = false;  // the video on screen is watched to its end
  int wins_ = 0, losses_ = 0;

  // The run.
  ax::Ref<ax::Transform> runner_;
  TrackView view_;
  RunPlanner planner_;
  std::deque<RunPlanner::Line> lines_;  // the last plans, newest last (he acts on an older one)
  float lastZ_ = 0;
  int stalled_ = 0;
  bool running_ = false;
  // Drags given and not yet seen to carry him: how far (reference units) and the frame they reach him in.
  struct Drag {
    float amount;
    uint64_t lands;
  };
  std::vector<Drag> drags_;
};
