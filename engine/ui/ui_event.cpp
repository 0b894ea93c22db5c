/*
 * Looks up a persistent call's component and operation by name on every invocation, so a target
 * that has gone ends in a logged warning instead of a call.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/log.h"

namespace ax {

void PersistentCall::invoke(const OperationArgument& eventValue) const {
  GameObject* go = target.get();
  Component* c = go ? componentByType(go, component) : nullptr;
  const OperationInfo* op = Registry::operation(component, operation);
  if (!c || !op) {
    log::warning("a persistent call to " + component + "." + operation + " finds no " +
                 (go ? component + " on '" + go->name() + "'" : std::string("target object")));
    return;
  }
  op->call(c, fixed ? argument : eventValue);
}

}  // namespace ax
