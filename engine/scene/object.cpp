/*
 * Ties each object's lifetime to the current World's register, through which find later turns ids
 * back into objects.
 */
#include "engine/scene/object.h"

#include "engine/scene/world.h"

namespace ax {

Object::Object() {
  if (World* w = World::current()) w->registerObject(this);
}

Object::~Object() {
  if (World* w = World::current()) w->unregisterObject(this);
}

Object* Object::find(ObjectId id) {
  if (id.isNone()) return nullptr;
  World* w = World::current();
  return w ? w->lookup(id) : nullptr;
}

}  // namespace ax
