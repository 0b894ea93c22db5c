/*
 * Runs an action after a delay by starting a task on one hidden component. Both static waits first
 * call CheckInit, which creates that component when there is none, and each task calls IsInitDone
 * before the action.
 */
#include "game/core/Chronos.h"

#include "engine/scene/registry_fields.h"
#include "game/core/Vesk.h"

AX_REGISTER(Chronos)

bool Chronos::chronosInit = false;
ax::Ref<Chronos> Chronos::instance_;

void Chronos::registerWorldReset() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ax::World::onWorldCreated([] { Chronos::chronosInit = false; });
}

void Chronos::onAwake() {
  // A second component destroys its own game object and leaves the first one as the instance.
  if (instance_ && instance_.get() != this) {
    ax::destroy(gameObject());
    return;
  }
  instance_ = this;
}

void Chronos::CheckInit() {
  if (instance_) return;
  Vesk::Log("Chronos usage detected!!");
  Vesk::Log("Chronos Init...");
  ax::GameObject* go = ax::GameObject::create("[UTILITY]Chronos");
  go->setHiddenInHierarchy(true);
  instance_ = go->addComponent<Chronos>();
}

void Chronos::IsInitDone() {
  if (chronosInit) return;
  Vesk::Log("Chronos Init Done!");
  chronosInit = true;
}

void Chronos::WaitOnSecond(std::function<void()> act, float delay) {
  CheckInit();
  if (Chronos* c = instance_.get()) c->startTask(c->_WaitOnSecond(std::move(act), delay));
}

void Chronos::WaitOnRealtimeSecond(std::function<void()> act, float delay) {
  CheckInit();
  if (Chronos* c = instance_.get()) c->startTask(c->_WaitOnRealtimeSecond(std::move(act), delay));
}

ax::Task Chronos::_WaitOnSecond(std::function<void()> act, float delay) {
  co_await ax::WaitSeconds{delay};
  // The flag turns true when a first wait has ended, not when the component is created.
  IsInitDone();
  // Calling an empty std::function would throw, so a wait without an action simply ends.
  if (act) act();
}

ax::Task Chronos::_WaitOnRealtimeSecond(std::function<void()> act, float delay) {
  co_await ax::WaitRealSeconds{delay};
  IsInitDone();
  if (act) act();
}
