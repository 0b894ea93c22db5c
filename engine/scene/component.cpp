/*
 * Answers a component's questions about its owner from the owning GameObject, and hands enable
 * changes and task work to the current World. With no owner the getters fall back to null, an
 * empty string or false.
 */
#include "engine/scene/component.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace ax {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  // Returned by reference, so the fallback needs static storage to outlive the call.
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

const std::string& Component::tag() const {
  static const std::string none;
  return gameObject_ ? gameObject_->tag() : none;
}

bool Component::compareTag(const std::string& t) const { return gameObject_ && gameObject_->tag() == t; }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  // Stored before the world is told, so code run from that call reads the new state; with no world
  // only the flag changes.
  enabled_ = e;
  if (World* w = World::current()) WorldAccess::componentEnabledChanged(*w, this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && alive();
}

TaskHandle Component::startTask(Task task) {
  World* w = World::current();
  if (!w) {
    log::error("startTask: no world");
    return {};
  }
  return WorldAccess::startTask(*w, this, std::move(task));
}

void Component::stopTask(const TaskHandle& task) {
  if (World* w = World::current()) WorldAccess::stopTask(*w, task.id());
}

void Component::stopAllTasks() {
  if (World* w = World::current()) WorldAccess::stopTasksOf(*w, this);
}

}  // namespace ax
