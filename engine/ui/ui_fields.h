#pragma once
// How the interface's own field kinds are read from templates and copied with
// instances: sprites ("Textures/UI/button_green") and widget events (lists of
// persistent calls). Include it next to engine/scene/registry_fields.h in a
// .cpp file that registers a component with such fields.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/registry_fields.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_event.h"

namespace ax {

template <>
struct FieldIO<Sprite> {
  static bool read(Sprite& d, const nlohmann::json& j, FieldContext&, std::string& err) {
    if (j.is_null()) return d = Sprite{}, true;
    if (!j.is_string()) return err = "expected a sprite path like \"Textures/UI/panel\"", false;
    d = Sprite::fromPath(j.get<std::string>(), err);
    return bool(d);
  }
  static void copy(Sprite& d, const Sprite& s, const RemapTable&) { d = s; }
};

/// Reads one persistent call; false with a reason. kind is what the event hands on.
bool readPersistentCall(PersistentCall& call, const nlohmann::json& j, ArgumentKind kind, FieldContext& reader,
                        std::string& err);

template <class... Args>
struct FieldIO<UiEvent<Args...>> {
  static bool read(UiEvent<Args...>& d, const nlohmann::json& j, FieldContext& r, std::string& err) {
    if (!j.is_array()) return err = "expected an array of calls", false;
    d.persistent.clear();
    d.persistent.resize(j.size());  // sized first: deferred targets point into it
    for (size_t i = 0; i < j.size(); ++i)
      if (!readPersistentCall(d.persistent[i], j[i], UiEvent<Args...>::kValueKind, r, err))
        return err = "[" + std::to_string(i) + "] " + err, false;
    return true;
  }
  static void copy(UiEvent<Args...>& d, const UiEvent<Args...>& s, const RemapTable& m) {
    d.persistent = s.persistent;
    for (PersistentCall& c : d.persistent) c.target = Ref<GameObject>::fromId(m(c.target.id()));
  }
};

}  // namespace ax
