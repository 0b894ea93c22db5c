#pragma once
// Widget events: what a click, a toggle change or a slider move calls. Code
// adds listeners (std::function); templates add persistent calls, each naming
// an object by its path in the template, a component type on it and one of the
// type's named operations (AX_OPERATIONS). A persistent call without an
// argument on an event with a value (a toggle's bool, a slider's float) passes
// that value on; with an "argument" it passes the fixed value:
//
//   "onClick": [{"target": "", "component": "UIMenu", "operation": "Play"}]
//   "onValueChanged": [{"target": "Panel", "component": "UISettings", "operation": "Sound"}]
//   "onClick": [{"target": "Panel", "component": "Animator", "operation": "Play", "argument": "Close"}]
//
// Persistent calls run first, then the code listeners, in the order added.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace ax {

struct PersistentCall {
  Ref<GameObject> target;
  std::string component;
  std::string operation;
  bool fixed = false;  // the argument is given (else the event's value, if any)
  OperationArgument argument;

  /// Runs the operation on the target's component; a target gone or changed logs a warning.
  void invoke(const OperationArgument& eventValue) const;
};

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  /// What the event hands to operations that take its value.
  static constexpr ArgumentKind kValueKind = [] {
    if constexpr (sizeof...(Args) == 0) return ArgumentKind::None;
    else if constexpr ((std::is_same_v<Args, bool> && ...)) return ArgumentKind::Bool;
    else if constexpr ((std::is_same_v<Args, float> && ...)) return ArgumentKind::Float;
    else return ArgumentKind::None;
  }();

  /// Adds a code listener; the id removes it again.
  int addListener(Listener listener) {
    listeners_.emplace_back(next_, std::move(listener));
    return next_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  /// Drops every code listener (the persistent calls stay, as the template set them).
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  /// Calls the persistent calls, then the listeners. Listeners added meanwhile wait for the next time.
  void invoke(Args... args) const {
    OperationArgument value;
    value.kind = kValueKind;
    if constexpr (kValueKind == ArgumentKind::Bool) value.b = (args, ...);
    if constexpr (kValueKind == ArgumentKind::Float) value.f = (args, ...);
    for (const PersistentCall& call : persistent) call.invoke(value);
    auto copy = listeners_;
    for (auto& [id, listener] : copy)
      if (listener) listener(args...);
  }

  std::vector<PersistentCall> persistent;

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};

}  // namespace ax
