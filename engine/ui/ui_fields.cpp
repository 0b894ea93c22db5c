/*
 * Checks one JSON call against the component registry and fills a PersistentCall from it. Names
 * and the argument's type are settled at once, while the target path is handed to the reader to be
 * resolved later. Each failure sets err and returns false through the comma operator, possibly
 * leaving the call half filled.
 */
#include "engine/ui/ui_fields.h"

namespace ax {

bool readPersistentCall(PersistentCall& call, const nlohmann::json& j, ArgumentKind kind, FieldContext& reader,
                        std::string& err) {
  if (!j.is_object()) return err = "a call must be an object", false;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument")
      return err = "unknown member '" + it.key() + "' of a call", false;
  if (!j.contains("target") || !j["target"].is_string()) return err = "a call needs a \"target\" path", false;
  if (!j.contains("component") || !j["component"].is_string()) return err = "a call needs a \"component\" type", false;
  if (!j.contains("operation") || !j["operation"].is_string()) return err = "a call needs an \"operation\"", false;
  call.component = j["component"].get<std::string>();
  call.operation = j["operation"].get<std::string>();
  if (!Registry::find(call.component)) return err = "unknown component '" + call.component + "'", false;
  const OperationInfo* op = Registry::operation(call.component, call.operation);
  if (!op) return err = call.component + " has no operation '" + call.operation + "'", false;
  std::string full = call.component + "." + call.operation;
  if (j.contains("argument")) {
    const auto& a = j["argument"];
    call.fixed = true;
    call.argument.kind = op->argument;
    // The operation, not the JSON, decides the type: 3 passes for Int and Float, but 3.0 only for
    // Float.
    switch (op->argument) {
      case ArgumentKind::None:
        return err = full + " takes no argument", false;
      case ArgumentKind::Bool:
        if (!a.is_boolean()) return err = full + " takes true or false", false;
        call.argument.b = a.get<bool>();
        break;
      case ArgumentKind::Int:
        if (!a.is_number_integer()) return err = full + " takes a whole number", false;
        call.argument.i = a.get<int>();
        break;
      case ArgumentKind::Float:
        if (!a.is_number()) return err = full + " takes a number", false;
        call.argument.f = a.get<float>();
        break;
      case ArgumentKind::String:
        if (!a.is_string()) return err = full + " takes a string", false;
        call.argument.s = a.get<std::string>();
        break;
    }
  } else if (op->argument != ArgumentKind::None && op->argument != kind) {
    // For example, an event without a value cannot feed a Bool operation unless an "argument" is
    // given; a toggle's bool satisfies it without one.
    return err = full + " takes a " + argumentKindName(op->argument) +
                 ", which this event does not give: add an "
                 "\"argument\"",
           false;
  }
  std::string component = call.component;
  // call is captured by reference and must stay at its address until the target is resolved;
  // component is a copy. The callback's false reports that the object lacks that component.
  reader.deferObject(j["target"].get<std::string>(), [&call, component](GameObject* g) {
    call.target = g;
    return componentByType(g, component) != nullptr;
  });
  return true;
}

}  // namespace ax
