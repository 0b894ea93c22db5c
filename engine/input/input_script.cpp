/*
 * Turns a text script into pointer and back-key events and replays them into Input by frame
 * number. Both parse() and add() keep events_ sorted by frame, and feed() relies on that order for
 * its binary search. Replaying doesn't consume events, so feeding a frame twice sends them twice.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <sstream>

#include "engine/input/input.h"

namespace ax {

bool InputScript::parse(const std::string& text, std::string& error) {
  // Events gather here and reach events_ only after the last line has parsed, so a failure leaves
  // earlier events untouched.
  std::vector<Event> parsed;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string what;
    Event e;
    if (!(words >> e.frame)) {
      // No number was read: a blank or comment-only line is skipped, including one with just a
      // carriage return, and anything else is an error.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      error = "line " + std::to_string(number) + ": expected a frame number";
      return false;
    }
    if (e.frame < 1 || !(words >> what)) {
      error = "line " + std::to_string(number) + ": expected a frame number from 1 and an action";
      return false;
    }
    if (what == "back") {
      e.kind = Kind::Back;
    } else {
      if (what == "down") e.kind = Kind::Down;
      else if (what == "move") e.kind = Kind::Move;
      else if (what == "up") e.kind = Kind::Up;
      else {
        error = "line " + std::to_string(number) + ": unknown action '" + what + "'";
        return false;
      }
      if (!(words >> e.pos.x >> e.pos.y)) {
        error = "line " + std::to_string(number) + ": '" + what + "' needs x and y";
        return false;
      }
    }
    std::string rest;
    if (words >> rest) {
      error = "line " + std::to_string(number) + ": unexpected '" + rest + "'";
      return false;
    }
    parsed.push_back(e);
  }
  // One sort for the whole script (stable: events of a frame keep their order), then one merge
  // with what was added before: lines in any order load in n log n, not one insertion each.
  std::stable_sort(parsed.begin(), parsed.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
  // Marks the seam between two sorted runs, as the merge requires. On equal frames, events added
  // earlier stay first.
  size_t old = events_.size();
  events_.insert(events_.end(), parsed.begin(), parsed.end());
  std::inplace_merge(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(old), events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
  return true;
}

void InputScript::add(Event e) {
  auto at =
      std::upper_bound(events_.begin(), events_.end(), e.frame, [](long f, const Event& x) { return f < x.frame; });
  events_.insert(at, e);
}

void InputScript::feed(long frame) const {
  // Finds the first event of the frame; sorting makes the rest follow directly, so the loop stops
  // at the first other frame.
  auto it = std::lower_bound(events_.begin(), events_.end(), frame, [](const Event& x, long f) { return x.frame < f; });
  for (; it != events_.end() && it->frame == frame; ++it) {
    switch (it->kind) {
      case Kind::Down:
        Input::feedPointerDown(0, it->pos);
        break;
      case Kind::Move:
        Input::feedPointerMove(0, it->pos);
        break;
      case Kind::Up:
        Input::feedPointerUp(0, it->pos);
        break;
      case Kind::Back:
        Input::feedBack();
        break;
    }
  }
}

}  // namespace ax
