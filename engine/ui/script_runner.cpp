/*
 * Parses a line-based script of interface steps and plays it against a World, feeding pointer,
 * back and visibility input and printing JSON lines about the game. parse() turns the text into
 * steps that refer to a shared table of strings; beforeFrame(), called once a frame, starts the
 * step at next_ and, while busy_ is set, carries on with the one just before it. Targets are
 * looked up only when a step runs, so they may name elements that do not exist yet at parse time.
 * The checks behind taps and waits answer with a reason in words, and an empty string means that
 * nothing stands in the way. Waits and drags run on unscaled time, so a paused or slowed game does
 * not hold them up.
 */
#include "engine/ui/script_runner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/animator.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/tween.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"

namespace ax {

namespace {

// The whole string must be the number: "1.5s" leaves end at the 's' and is refused. strtod also
// reads "inf" and "nan" and overflows to infinity, which isfinite() turns away. out may be written
// even when the result is false.
bool number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// At most nine digits, so the largest value, 999999999, fits a 32-bit int or long and the
// conversions cannot overflow. A sign is not a digit, so negative numbers are refused too.
bool wholeNumber(const std::string& s, double& out) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = double(std::strtol(s.c_str(), nullptr, 10));
  return true;
}

// "Type.field" or "Type.field[3]": false for anything else (then it is a path).
bool fieldTarget(const std::string& t, std::string& type, std::string& field, int& index, bool& indexed,
                 bool& malformed) {
  // The result says the text has the shape of a field target, malformed that it breaks the rules
  // of that shape, so callers look at both. A '/' makes it a path whatever dots it contains. When
  // the result is false, index and indexed are left unset.
  malformed = false;
  size_t dot = t.find('.');
  if (dot == std::string::npos || t.find('/') != std::string::npos) return false;
  type = t.substr(0, dot);
  std::string rest = t.substr(dot + 1);
  indexed = false;
  index = 0;
  // For "Hud.coins[3]" rest is "coins[3]": open is 5, the digits are substr(6, 1) = "3", and the
  // resize leaves "coins". "coins[]" yields an empty number, which wholeNumber() refuses.
  size_t open = rest.find('[');
  if (open != std::string::npos) {
    if (rest.back() != ']') return malformed = true, true;
    double i = 0;
    if (!wholeNumber(rest.substr(open + 1, rest.size() - open - 2), i)) return malformed = true, true;
    index = int(i);
    indexed = true;
    rest.resize(open);
  }
  field = rest;
  if (type.empty() || field.empty()) return malformed = true, true;
  return true;
}

// Depth first, an object before its children, so with several components of the type the first in
// hierarchy order wins. Whether the objects are active plays no part.
Component* findByTypeName(const Transform* t, const std::string& type) {
  if (Component* c = componentByType(t->gameObject(), type)) return c;
  for (const Transform* k : t->children())
    if (Component* c = findByTypeName(k, type)) return c;
  return nullptr;
}

// An element's path from its canvas ("MainMenu/Play").
std::string pathOf(GameObject* go) {
  // Names are put in front while walking up: "Play", then "MainMenu/Play". The canvas's own name
  // is left out; for the canvas object itself the path stays empty and its name is returned
  // instead.
  std::string path;
  for (Transform* t = go->transform(); t; t = t->parent()) {
    if (t->gameObject()->getComponent<Canvas>()) break;
    path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
  }
  return path.empty() ? go->name() : path;
}

}  // namespace

// Everything is built in locals and moved into the members only at the end, so a faulty line
// leaves the previous script and its progress as they were. The first bad line ends the parse with
// its number in error.
bool ScriptRunner::parse(const std::string& text, std::string& error) {
  std::vector<Step> parsed;
  // At most a step a line: one allocation, never a doubling of a long script's steps.
  parsed.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
  // Entry 0 is an empty string that textIndex does not know, so the words kept from the script get
  // indexes from 1 up.
  std::vector<std::string> texts{std::string()};
  std::unordered_map<std::string, uint32_t> textIndex;
  // Stores each different word once: fifty taps on "MainMenu/Play" share one entry. The index
  // offered to try_emplace is the slot that emplace_back fills if the word is new.
  auto keep = [&](std::string_view t) {
    auto [it, added] = textIndex.try_emplace(std::string(t), uint32_t(texts.size()));
    if (added) texts.emplace_back(t);
    return it->second;
  };
  std::vector<std::string> w;
  int number_ = 0;
  // A last line without a newline is read as well, and an empty text gives a script of no steps,
  // which is valid. Blank lines and comment lines are counted too, so the numbers in messages
  // match the file.
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string_view line(text.data() + at, eol - at);
    at = eol + 1;
    ++number_;
    // The '#' counts anywhere, even inside a word: "tap Play#2" is read as "tap Play".
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    w.clear();
    // Words end at any whitespace, so a name with a space cannot be written, and the '\r' of a
    // Windows line ending drops away. The casts matter because isspace() is undefined for negative
    // chars, such as UTF-8 bytes.
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      if (j > i) w.emplace_back(line.substr(i, j - i));
      i = j;
    }
    if (w.empty()) continue;
    // The result is false in every case, so a check can report and leave parse() in one return.
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(number_) + ": " + why;
      return false;
    };
    auto args = [&](size_t n, const char* form) {
      if (w.size() != n + 1) return bad("'" + w[0] + "' is written '" + form + "'");
      return true;
    };
    Step s;
    s.line = number_;
    const std::string& op = w[0];
    // Reads w[i] without a bounds check, so args() or a size test has to come first; the || chains
    // below rely on that order. The value takes the type of the field it is stored in, and the
    // limit keeps a conversion to float in range.
    auto num = [&](size_t i, auto& value, bool whole, bool positive) {
      double v = 0;
      bool ok = whole ? wholeNumber(w[i], v) : number(w[i], v);
      if (ok && std::fabs(v) > 3.0e38) ok = false;  // beyond what a float holds
      if (!ok || (positive && v < 0))
        return bad("'" + w[i] + "' is not a " + (whole ? "whole number" : positive ? "number of 0 or more" : "number"));
      value = static_cast<std::remove_reference_t<decltype(value)>>(v);
      return true;
    };
    // Only the spelling is checked here. A dotted name of an unknown type passes, and resolve()
    // later looks for it as a path; "Level." is refused because its field is empty, while
    // "Menu/Level." is a path and passes.
    auto target = [&](const std::string& t) {
      std::string type, field;
      int index;
      bool indexed, malformed;
      if (fieldTarget(t, type, field, index, indexed, malformed) && malformed)
        return bad("'" + t + "' is not a target (Type.field or Type.field[N])");
      s.text = keep(t);
      return true;
    };
    // "timeout S" closing a wait that watches the game; from is where it may stand.
    auto timeout = [&](size_t from, const char* form) {
      // The default is set first and stays when the line ends at from. In "wait idle timeout 5"
      // from is 2 and the line has four words, so s.b becomes 5; a fifth word is refused.
      s.b = kDefaultTimeout;
      if (w.size() == from) return true;
      if (w[from] != "timeout")
        return bad("'" + w[from] + "' is not a condition: 'wait " + w[1] + "' is written '" + form + "'");
      if (w.size() == from + 1) return bad("'timeout' needs a number of seconds");
      if (w.size() > from + 2) return bad("'" + w[0] + " " + w[1] + "' is written '" + form + "'");
      return num(from + 1, s.b, false, true);
    };
    // The two-word waits must be tested before the plain "wait" below, which would otherwise take
    // them and reject "until" as a number.
    if (op == "wait" && w.size() >= 2 && w[1] == "until") {
      s.kind = Kind::WaitUntil;
      const char* form = "wait until TARGET [visible|interactable|gone] [timeout S]";
      if (w.size() < 3) return bad(std::string("'wait until' is written '") + form + "'");
      if (!target(w[2])) return false;
      size_t next = 3;
      if (w.size() > 3 && w[3] != "timeout") {
        if (w[3] == "visible") s.condition = Condition::Visible;
        else if (w[3] == "interactable") s.condition = Condition::Interactable;
        else if (w[3] == "gone") s.condition = Condition::Gone;
        else return bad("'" + w[3] + "' is not a condition: 'wait until' is written '" + form + "'");
        next = 4;
      }
      if (!timeout(next, form)) return false;
    } else if (op == "wait" && w.size() >= 2 && w[1] == "state") {
      s.kind = Kind::WaitState;
      const char* form = "wait state NAME [timeout S]";
      // "timeout" straight after "state" is taken as a forgotten name, so a state of that name
      // cannot be waited for.
      if (w.size() < 3 || w[2] == "timeout") return bad(std::string("'wait state' is written '") + form + "'");
      // With a list of states a misspelt name fails at parse time, instead of after a full timeout
      // during the run. With an empty list any name is accepted.
      if (!knownStates.empty() && std::find(knownStates.begin(), knownStates.end(), w[2]) == knownStates.end()) {
        std::string names;
        for (const std::string& n : knownStates) names += (names.empty() ? "" : ", ") + n;
        return bad("'" + w[2] + "' is not a state (" + names + ")");
      }
      s.text = keep(w[2]);
      if (!timeout(3, form)) return false;
    } else if (op == "wait" && w.size() >= 2 && w[1] == "idle") {
      s.kind = Kind::WaitIdle;
      if (!timeout(2, "wait idle [timeout S]")) return false;
    } else if (op == "wait") {
      s.kind = Kind::Wait;
      double seconds = 0;
      // Catches a misspelt form such as "wait untill Menu" and lists the right ones. "wait 2 3"
      // starts with a number and goes on to the word count check.
      if (w.size() > 2 && !number(w[1], seconds))
        return bad("'wait " + w[1] +
                   "' is not a wait: it is written 'wait SECONDS', 'wait until TARGET ...', 'wait state NAME ...' or "
                   "'wait idle ...'");
      if (!args(1, "wait SECONDS") || !num(1, s.a, false, true)) return false;
    } else if (op == "frames") {
      s.kind = Kind::Frames;
      if (!args(1, "frames N") || !num(1, s.a, true, true)) return false;
    } else if (op == "tap" || op == "read") {
      s.kind = op == "tap" ? Kind::Tap : Kind::Read;
      if (!args(1, op == "tap" ? "tap TARGET" : "read TARGET") || !target(w[1])) return false;
    } else if (op == "press" || op == "move") {
      s.kind = op == "press" ? Kind::Press : Kind::Move;
      if (!args(2, op == "press" ? "press X Y" : "move X Y") || !num(1, s.a, false, false) ||
          !num(2, s.b, false, false))
        return false;
    } else if (op == "release" || op == "back" || op == "hide" || op == "show" || op == "state" || op == "quit") {
      // at() cannot throw here: the condition above admits only these six words. A step added to
      // one has to be added to the other.
      static const std::unordered_map<std::string, Kind> kinds{{"release", Kind::Release}, {"back", Kind::Back},
                                                               {"hide", Kind::Hide},       {"show", Kind::Show},
                                                               {"state", Kind::State},     {"quit", Kind::Quit}};
      s.kind = kinds.at(op);
      if (!args(0, op.c_str())) return false;
    } else if (op == "drag") {
      s.kind = Kind::Drag;
      // DX and DY may be negative, since they are directions; the duration may not.
      if (!args(3, "drag DX DY SECONDS") || !num(1, s.a, false, false) || !num(2, s.b, false, false) ||
          !num(3, s.c, false, true))
        return false;
    } else if (op == "ads") {
      s.kind = Kind::Ads;
      if (!args(1, "ads close|finish")) return false;
      if (w[1] != "close" && w[1] != "finish")
        return bad("'ads " + w[1] + "': an ads step is 'ads close' or 'ads finish'");
      s.text = keep(w[1]);
    } else if (op == "screenshot") {
      s.kind = Kind::Screenshot;
      if (!args(1, "screenshot FILE")) return false;
      s.text = keep(w[1]);
    } else {
      return bad("unknown step '" + op + "'");
    }
    parsed.push_back(s);
  }
  // The reserve counted every line. With 100 lines ending in a newline, 70 steps leave a capacity
  // of 101 against a limit of 70 + 17 = 87 and the memory is given back; 90 steps have a limit of
  // 112 and keep it.
  if (parsed.capacity() > parsed.size() + parsed.size() / 4) parsed.shrink_to_fit();  // comments and blank lines
  steps_ = std::move(parsed);
  texts_ = std::move(texts);
  next_ = 0;
  busy_ = false;
  return true;
}

// An estimate: strings of up to 15 characters are taken to sit inside the string object, longer
// ones to own a block of their capacity plus the terminator.
size_t ScriptRunner::storedBytes() const {
  size_t bytes = steps_.capacity() * sizeof(Step) + texts_.capacity() * sizeof(std::string);
  for (const std::string& t : texts_) bytes += t.capacity() > 15 ? t.capacity() + 1 : 0;
  return bytes;
}

std::string ScriptRunner::describe(const Step& s) const {
  switch (s.kind) {
    case Kind::WaitUntil: {
      // Indexed by the condition's value, so the order must follow the enumerators, and a new
      // condition needs a name here.
      static const char* const names[] = {"visible", "interactable", "gone"};
      return "wait until " + text(s) + " " + names[int(s.condition)];
    }
    case Kind::WaitState:
      return "wait state " + text(s);
    case Kind::WaitIdle:
      return "wait idle";
    default:
      return text(s);
  }
}

namespace {

// An id may belong to a GameObject or to a component on one; for anything else, or for no object
// at all, the result is null.
GameObject* objectOf(ObjectId id) {
  Object* o = Object::find(id);
  if (auto* go = dynamic_cast<GameObject*>(o)) return go;
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
  return nullptr;
}

// Accepts null, so the result of objectOf() can be passed straight in. An object that carries the
// canvas itself counts as under it.
bool underCanvas(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject()->getComponent<Canvas>()) return true;
  return false;
}

// Why the element is not steady yet ("" when it is): a tween or a one-shot animation on it or on
// a parent, which may still carry it away from under a finger.
std::string unsteady(World& world, GameObject* go) {
  std::vector<GameObject*> tweened;
  // The running tweens are gathered once, so the walk up the parents only has to search a list.
  world.tweens().forEachRunning([&](ObjectId target) {
    if (GameObject* t = objectOf(target)) tweened.push_back(t);
  });
  for (Transform* t = go->transform(); t; t = t->parent()) {
    GameObject* g = t->gameObject();
    if (std::find(tweened.begin(), tweened.end(), g) != tweened.end()) return "a tween of '" + pathOf(g) + "' runs";
    // A disabled animator moves nothing and is passed over. One that has not started counts as
    // unsteady, because its first animation may still be to come; a looping state does not count.
    if (Animator* a = g->getComponent<Animator>(); a && a->enabled()) {
      if (!a->started()) return "'" + pathOf(g) + "' has not started its animation yet";
      if (a->playingOnce()) return "'" + pathOf(g) + "' plays '" + a->currentState() + "'";
    }
  }
  return "";
}

}  // namespace

// Gives the first reason found. Tweens of objects outside a canvas are ignored, so movement
// elsewhere in the scene does not hold up "wait idle".
std::string ScriptRunner::interfaceBusy(World& world) {
  std::string tweened;
  world.tweens().forEachRunning([&](ObjectId target) {
    GameObject* go = objectOf(target);
    // Later tweens are still visited after a match, so the test for empty keeps the first one.
    if (tweened.empty() && underCanvas(go)) tweened = "a tween of '" + pathOf(go) + "' runs";
  });
  if (!tweened.empty()) return tweened;
  for (Canvas* canvas : UiSystem::of(world).canvases())
    for (Animator* a : canvas->gameObject()->getComponentsInChildren<Animator>())
      if (a->enabled() && a->gameObject()->activeInHierarchy() && (!a->started() || a->playingOnce()))
        return "'" + pathOf(a->gameObject()) + "' plays '" + a->currentState() + "'";
  return "";
}

// Empty means the wait is over; any other text goes into the message if the wait times out.
std::string ScriptRunner::unmet(World& world, const Step& s) const {
  switch (s.kind) {
    case Kind::WaitUntil: {
      std::string why;
      GameObject* go = resolve(world, text(s), why);
      // A target that resolves to nothing counts as gone, just like an inactive one.
      if (s.condition == Condition::Gone) return go && go->activeInHierarchy() ? "it is shown" : "";
      // Not found is no failure yet: the element may be created later, and the lookup is repeated
      // each frame until the timeout.
      if (!go) return why;
      if (s.condition == Condition::Interactable) {
        why = notTappable(world, go);
        return why.empty() ? "" : "it " + why;
      }
      // Visible asks only that the element and its parents are active; one that is covered or
      // disabled still passes. For an inactive element tapBlocker() stops at its first check and
      // names the hidden object.
      return go->activeInHierarchy() ? "" : "it " + tapBlocker(world, go);
    }
    case Kind::WaitState: {
      std::string now = stateName ? stateName() : "";
      if (now == text(s)) return "";
      return now.empty() ? "the application names no state" : "the state is " + now;
    }
    case Kind::WaitIdle: {
      // The application's own pending work is asked about first, and the interface only once there
      // is none.
      std::string why = pending ? pending() : "";
      return why.empty() ? interfaceBusy(world) : why;
    }
    default:
      return "";
  }
}

// beforeFrame() drops the false with a comma and returns Status::Failed instead.
bool ScriptRunner::fail(const Step& s, const std::string& why) {
  failure_ = "line " + std::to_string(s.line) + ": " + why;
  return false;
}

// Script points are in canvas units from the top-left with y down, window points in pixels from
// the bottom-left. At scale 2 in a window 1600 high, (100, 50) becomes (200, 1500). The layout
// runs before the scale is read.
Vec2 ScriptRunner::windowPoint(World& world, Vec2 reference) {
  UiSystem& ui = UiSystem::of(world);
  ui.layout();
  float s = ui.scale();
  return {reference.x * s, Input::screenSize().y - reference.y * s};
}

// A dotted target is read as a field only if its type is registered; otherwise it is looked up as
// a path below the canvases. On failure the result is null and error says why.
GameObject* ScriptRunner::resolve(World& world, const std::string& target, std::string& error) {
  std::string type, field;
  int index = 0;
  bool indexed = false, malformed = false;
  if (fieldTarget(target, type, field, index, indexed, malformed) && Registry::find(type)) {
    if (malformed) return error = "'" + target + "' is not a target", nullptr;
    const ComponentType* info = Registry::find(type);
    const FieldInfo* f = info->field(field);
    if (!f) return error = type + " has no field '" + field + "'", nullptr;
    if (!f->refs) return error = type + "." + field + " holds no element", nullptr;
    Component* c = nullptr;
    for (const Transform* r : world.roots())
      if ((c = findByTypeName(r, type))) break;
    if (!c) return error = "there is no " + type + " in the scene", nullptr;
    std::vector<ObjectId> ids;
    f->refs(c, ids);
    // The index may be left out only when the field holds exactly one element. With three in
    // Hud.coins, "Hud.coins" is refused and "Hud.coins[2]" is the last.
    if (!indexed && ids.size() != 1)
      return error = type + "." + field + " holds " + std::to_string(ids.size()) + " elements: give an index", nullptr;
    if (index < 0 || size_t(index) >= ids.size())
      return error = type + "." + field + "[" + std::to_string(index) + "] is past its " + std::to_string(ids.size()) +
                     " elements",
             nullptr;
    // The id may lead to no object, which is reported as none rather than as a bad index.
    Object* o = Object::find(ids[size_t(index)]);
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* comp = dynamic_cast<Component*>(o)) return comp->gameObject();
    return error = target + " is none", nullptr;
  }
  // The canvases are searched in order, and the first that has the path wins.
  for (Canvas* canvas : UiSystem::of(world).canvases())
    if (Transform* t = canvas->transform()->find(target)) return t->gameObject();
  if (UiSystem::of(world).canvases().empty()) return error = "there is no canvas to find '" + target + "' in", nullptr;
  return error = "'" + target + "' names no element", nullptr;
}

// Returns the rest of a sentence that callers begin with "it". The cheap checks come first, so the
// layout and the raycast run only for an element that is shown and interactable.
std::string ScriptRunner::tapBlocker(World& world, GameObject* go) {
  if (!go->activeInHierarchy()) {
    std::string inactive = go->name();
    // Each inactive parent overwrites the one before, so the message names the topmost: with both
    // Menu and its child Play inactive, it says 'Menu'.
    for (Transform* t = go->transform(); t; t = t->parent())
      if (!t->gameObject()->activeSelf()) inactive = t->gameObject()->name();
    return "is hidden ('" + inactive + "' is inactive)";
  }
  Selectable* sel = UiSystem::selectableOf(go);
  // An element without a Selectable has no state of its own to refuse a tap, but the canvas groups
  // still have their say.
  if ((sel && !sel->isInteractable()) || !CanvasGroup::allowsInteraction(go)) return "is not interactable";
  UiSystem& ui = UiSystem::of(world);
  ui.layout();
  Graphic* hit = ui.raycast(UiSystem::centreOf(go));
  if (!hit) return "takes no touches: nothing at its centre does";
  Transform* h = hit->transform();
  // A hit on a child counts, such as the caption on a button, and so does a hit on a parent, such
  // as the button around a caption that was named as the target.
  if (h->isChildOf(go->transform()) || go->transform()->isChildOf(h)) return "";
  return "is covered by '" + pathOf(hit->gameObject()) + "'";
}

// Stricter than the tap step, which asks tapBlocker() alone: "wait until ... interactable" also
// waits for the element to come to rest, so that a following tap does not miss it.
std::string ScriptRunner::notTappable(World& world, GameObject* go) {
  std::string why = tapBlocker(world, go);
  if (!why.empty()) return why;
  why = unsteady(world, go);
  return why.empty() ? "" : "is still moving: " + why;
}

void ScriptRunner::feedVisibility(bool hidden) {
  // A phone's app switch, as the desktop window reports a minimise and a restore.
  Input::feedHidden(hidden);
  Input::feedFocus(!hidden);
}

std::string ScriptRunner::stateLine() const {
  nlohmann::ordered_json j;
  j["frame"] = Time::frameCount();
  j["time"] = Time::time();
  j["timeScale"] = Time::timeScale();
  if (stateProvider) {
    // Parsed without exceptions: malformed text gives a discarded value, which is not an object,
    // and the line goes out without it. Members are merged in the provider's order, and one named
    // like a standard key replaces that key's value.
    nlohmann::ordered_json extra = nlohmann::ordered_json::parse(stateProvider(), nullptr, false);
    if (extra.is_object())
      for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  }
  return j.dump();
}

std::string ScriptRunner::readLine(World&, GameObject* go, const std::string& target) {
  nlohmann::ordered_json j;
  j["target"] = target;
  j["active"] = go->activeInHierarchy();
  Selectable* sel = UiSystem::selectableOf(go);
  // Without a Selectable, the canvas groups decide.
  j["interactable"] = sel ? sel->isInteractable() : CanvasGroup::allowsInteraction(go);
  Label* label = go->getComponent<Label>();
  // The element's own label comes first, then one below it, so reading a button gives its caption.
  // Without either the key is left out, as are the ones below that do not apply.
  if (!label) label = go->getComponentInChildren<Label>(true);
  if (label) j["text"] = label->text;
  if (auto* t = go->getComponent<Toggle>()) j["isOn"] = t->isOn;
  if (auto* s = go->getComponent<Slider>()) j["value"] = s->value;
  if (auto* img = go->getComponent<ImageView>(); img && img->imageType == ImageType::Filled)
    j["fill"] = img->fillAmount;
  return j.dump();
}

// Looks at the whole script, not just the steps still to run, so the answer holds from parse() on.
bool ScriptRunner::takesScreenshots() const {
  return std::any_of(steps_.begin(), steps_.end(), [](const Step& step) { return step.kind == Kind::Screenshot; });
}

// One call runs as many steps as it can and returns Running when a step needs a frame to pass. In
// the busy part, leaving the switch means the step is done and the next starts in the same call.
ScriptRunner::Status ScriptRunner::beforeFrame(World& world) {
  for (;;) {
    if (busy_) {
      const Step& s = steps_[next_ - 1];
      switch (s.kind) {
        case Kind::Wait:
          // The small slack absorbs rounding in the sum of times, which could otherwise cost a
          // wait one frame more.
          if (Time::unscaledTime() + 1e-9 < until_) return Status::Running;
          break;
        case Kind::WaitUntil:
        case Kind::WaitState:
        case Kind::WaitIdle: {
          // The condition is tested before the clock, so one that comes true in the very last
          // frame still passes.
          std::string why = unmet(world, s);
          if (why.empty()) break;
          if (Time::unscaledTime() + 1e-9 >= until_) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", double(s.b));
            busy_ = false;
            return fail(s, describe(s) + ": not so after " + seconds + " s (" + why + ")"), Status::Failed;
          }
          return Status::Running;
        }
        case Kind::Frames:
          // "frames 2" returns Running in this call and the next, and the script goes on in the
          // third. "frames 0" goes on at once.
          if (framesLeft_ > 0) {
            --framesLeft_;
            return Status::Running;
          }
          break;
        case Kind::Tap:
          // The release comes one call after the press and the next step one call after that, so
          // the game gets a frame to handle each.
          if (phase_ == 1) {
            Input::feedPointerUp(0, finger_);
            down_ = false;
            phase_ = 2;
            return Status::Running;
          }
          break;
        case Kind::Drag: {
          if (phase_ == 0) {
            phase_ = 1;
            dragStart_ = Time::unscaledTime();
          }
          if (phase_ == 1) {
            // A frame's time is added so that the first move already covers some way: with frames
            // of 0.1 s and a drag of 0.5 s it starts at 0.2. A duration of 0 makes a single jump
            // and avoids the division.
            double t =
                s.c > 0 ? std::min(1.0, (Time::unscaledTime() + Time::unscaledDeltaTime() - dragStart_) / s.c) : 1.0;
            if (finger_ != to_) {
              finger_ = from_ + (to_ - from_) * float(t);
              // Sets the end point exactly. The sum above can be off by rounding, and the
              // comparison with to_ that ends the drag would then never come true.
              if (t >= 1) finger_ = to_;
              Input::feedPointerMove(0, finger_);
              return Status::Running;
            }
            phase_ = 2;
            // Lifts the finger only if the drag put it down itself; after an earlier press it
            // stays down until the script's own release.
            if (dragPressed_) {
              Input::feedPointerUp(0, finger_);
              down_ = false;
              return Status::Running;
            }
          }
          break;
        }
        default:
          break;
      }
      busy_ = false;
      continue;
    }
    if (next_ >= steps_.size()) return Status::Finished;
    const Step& s = steps_[next_++];
    switch (s.kind) {
      case Kind::Wait:
        until_ = Time::unscaledTime() + s.a;
        busy_ = true;
        break;
      case Kind::WaitUntil:
      case Kind::WaitState:
      case Kind::WaitIdle:
        // Already so: the script goes on in this very frame.
        if (unmet(world, s).empty()) break;
        until_ = Time::unscaledTime() + s.b;
        busy_ = true;
        return Status::Running;
      case Kind::Frames:
        framesLeft_ = long(s.a);
        busy_ = true;
        break;
      case Kind::Tap: {
        std::string why;
        // A tap does not wait: a target that is missing, hidden or covered at this moment fails
        // the script, so a wait until step belongs before it when the element may still be on its
        // way.
        GameObject* go = resolve(world, text(s), why);
        if (!go) return fail(s, "tap " + text(s) + ": " + why), Status::Failed;
        why = tapBlocker(world, go);
        if (!why.empty()) return fail(s, "tap " + text(s) + ": it " + why), Status::Failed;
        // The point is fixed at the press, and the release uses it again even if the element has
        // moved.
        finger_ = UiSystem::centreOf(go);
        fingerKnown_ = true;
        Input::feedPointerDown(0, finger_);
        down_ = true;
        phase_ = 1;
        busy_ = true;
        return Status::Running;
      }
      case Kind::Press:
      case Kind::Move:
        finger_ = windowPoint(world, {float(s.a), float(s.b)});
        fingerKnown_ = true;
        if (s.kind == Kind::Press) {
          Input::feedPointerDown(0, finger_);
          down_ = true;
        } else {
          Input::feedPointerMove(0, finger_);
        }
        // The busy part has no case for this step, so it ends at the next call; this just gives
        // the game a frame to take the input.
        busy_ = true;
        return Status::Running;
      case Kind::Release:
        Input::feedPointerUp(0, finger_);
        down_ = false;
        busy_ = true;
        return Status::Running;
      case Kind::Back:
        Input::feedBack();
        busy_ = true;
        return Status::Running;
      case Kind::Hide:
      case Kind::Show:
        feedVisibility(s.kind == Kind::Hide);
        busy_ = true;
        return Status::Running;
      case Kind::Drag: {
        // With no earlier tap, press, move or drag to start from, the drag begins at the middle of
        // the window.
        if (!fingerKnown_) finger_ = Input::screenSize() * 0.5f;
        fingerKnown_ = true;
        float scale = UiSystem::of(world).scale();
        from_ = finger_;
        // DY points down in the script and y up in the window, hence the minus: at scale 2, "drag
        // 0 100 1" lowers y by 200 pixels.
        to_ = from_ + Vec2{float(s.a) * scale, -float(s.b) * scale};
        busy_ = true;
        dragPressed_ = !down_;
        if (dragPressed_) {
          Input::feedPointerDown(0, finger_);
          down_ = true;
          phase_ = 0;
          return Status::Running;
        }
        // The finger is already down, so no frame is needed for a press and the first move follows
        // in this same call.
        phase_ = 0;
        break;
      }
      case Kind::State:
        std::fprintf(out, "%s\n", stateLine().c_str());
        // Flushed at once, so a program reading the output through a pipe gets the line while the
        // script still runs.
        std::fflush(out);
        break;
      case Kind::Read: {
        std::string why;
        GameObject* go = resolve(world, text(s), why);
        if (!go) return fail(s, "read " + text(s) + ": " + why), Status::Failed;
        std::fprintf(out, "%s\n", readLine(world, go, text(s)).c_str());
        std::fflush(out);
        break;
      }
      case Kind::Screenshot: {
        // Without a way to take pictures the step is skipped with a note and the script goes on,
        // whereas an ads step without its callback fails.
        if (!screenshot) {
          std::fprintf(err, "line %d: screenshot %s skipped: nothing is drawn in a headless run\n", s.line,
                       text(s).c_str());
          break;
        }
        std::string why;
        if (!screenshot(text(s), why)) return fail(s, "screenshot " + text(s) + ": " + why), Status::Failed;
        break;
      }
      case Kind::Ads: {
        // Preset for the case that no callback is set; a callback that fails can put its own
        // reason here.
        std::string why = "there is no ad network in this run";
        if (!ads || !ads(text(s), why)) return fail(s, "ads " + text(s) + ": " + why), Status::Failed;
        break;
      }
      case Kind::Quit:
        return Status::Quit;
    }
  }
}

}  // namespace ax
