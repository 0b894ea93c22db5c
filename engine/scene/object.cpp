/*
 * Registers each object with the current World on construction, unregisters it on destruction, and
 * resolves ids there, giving null without a world.
 */
#include "engine/scene/object.h"

#include "engine/scene/world.h"

namespace ax {

Object::Object() {
  if (World* w = World::current()) WorldAccess::registerObject(*w, this);
}

Object::~Object() {
  if (World* w = World::current()) WorldAccess::unregisterObject(*w, this);
}

Object* Object::find(ObjectId id) {
  if (id.isNone()) return nullptr;
  World* w = World::current();
  return w ? WorldAccess::lookup(*w, id) : nullptr;
}

}  // namespace ax
