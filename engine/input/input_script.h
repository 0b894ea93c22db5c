#pragma once
// Scripted input: pointer and back-key events at given frames, fed to Input
// exactly as the window would feed them. Scripted runs and tests use it.
//
// Text form, one event per line ('#' starts a comment):
//   <frame> down <x> <y>
//   <frame> move <x> <y>
//   <frame> up <x> <y>
//   <frame> back
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ax {

class InputScript {
 public:
  enum class Kind { Down, Move, Up, Back };
  struct Event {
    long frame = 0;
    Kind kind = Kind::Down;
    Vec2 pos;
  };

  /// Parses the text form; false with "line N: reason" on a bad line (nothing is kept then).
  bool parse(const std::string& text, std::string& error);
  void add(Event e);
  /// Feeds every event of this frame; call before the world's frame of that number (counting from 1).
  void feed(long frame) const;
  bool empty() const { return events_.empty(); }
  const std::vector<Event>& events() const { return events_; }

 private:
  std::vector<Event> events_;
};

}  // namespace ax
