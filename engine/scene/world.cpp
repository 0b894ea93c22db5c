/*
 * Runs a scene: it owns the objects, gives them ids that go stale when they die, and calls
 * component hooks, tasks, tweens and systems in a fixed order from frame(). Hooks may destroy
 * objects while a list is being walked, so destruction is split in three: mark as pending, tear
 * down in flushDestroys(), release memory in compactLists() once iterating_ is 0. Tasks meet the
 * scheduler through g_running: an awaitable records there what its task waits for, and
 * resumeTasks() later tests it.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/tween.h"

namespace ax {

// None means the task has no wait registered, as while it runs; the other kinds select the test in
// resumeTasks().
enum class WaitKind { None, FixedStep, Frame, Scaled, Real, OtherTask };

struct TaskState {
  uint64_t id = 0;
  ObjectId owner;
  // The outermost coroutine frame, owned here and destroyed by finishTask().
  Task::Handle root;
  // The innermost frame, which is the one to resume; it differs from root while a nested task
  // waits.
  std::coroutine_handle<> current;
  WaitKind kind = WaitKind::None;
  // A point on the scaled or the real clock, depending on kind.
  double until = 0;
  uint64_t registeredFrame = 0;
  uint64_t fixedTarget = 0;
  uint64_t waitTask = 0;
  // A coroutine that is executing cannot be destroyed, so stopping it meanwhile only sets
  // cancelled.
  bool running = false;
  bool cancelled = false;
  bool finished = false;
};

namespace {
// The task being resumed right now, or null outside tasks. Awaitables use it to find the task they
// suspend.
thread_local TaskState* g_running = nullptr;

// Generations come from one counter for every world, so an id kept from an
// earlier world (a static, a test fixture) can never name an object of this one.
uint32_t nextGeneration() {
  static uint32_t counter = 0;
  // Skips 0 when the counter wraps, so no slot gets generation 0.
  if (++counter == 0) ++counter;
  return counter;
}

// A function-local static is built on first use, so registrations made during static
// initialization find it ready.
std::vector<std::function<void()>>& worldResets() {
  static std::vector<std::function<void()>> v;
  return v;
}

bool& engineReady() {
  static bool ready = false;
  return ready;
}

// Shared first half of the waits. Recording h rather than the root lets the scheduler resume a
// nested task directly. Outside a scheduled task it returns null and nothing is registered.
TaskState* suspending(std::coroutine_handle<> h, WaitKind kind) {
  TaskState* t = g_running;
  if (!t) return nullptr;
  t->current = h;
  t->kind = kind;
  t->registeredFrame = Time::frameCount();
  return t;
}

std::string describe(Component* c) {
  std::string type = c->typeName();
  if (type.empty()) type = "component";
  return type + " on '" + (c->gameObject() ? c->gameObject()->name() : std::string("?")) + "'";
}
}  // namespace

// --- task awaitables

void Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // Ended inside the parent's co_await: that call returns and the parent goes on by itself.
  if (!p.parentSuspended || !p.continuation) return;
  std::coroutine_handle<> parent = p.continuation;
  // The parent is the innermost frame again; its next wait overwrites this.
  if (g_running) g_running->current = parent;
  // The parent destroys this frame when its co_await completes: nothing here touches it after.
  parent.resume();
}

// Runs the nested task on the current stack up to its first wait or its end. Returning false tells
// the language to continue the awaiting coroutine at once, true leaves it suspended.
// parentSuspended is set only after the resume returns, which is how the final awaiter tells the
// two cases apart.
bool Task::await_suspend(std::coroutine_handle<> awaiting) {
  promise_type& p = h_.promise();
  p.continuation = awaiting;
  if (g_running) g_running->current = h_;
  h_.resume();
  if (h_.done()) {
    // The nested task may have waited on others inside, so current is pointed back at the frame
    // that goes on.
    if (g_running) g_running->current = awaiting;
    return false;
  }
  // It waits (and set the task's current wait to its own): its end resumes the parent.
  p.parentSuspended = true;
  return true;
}

// An error of the nested task surfaces at the co_await, where the parent can catch it; uncaught,
// it climbs to the root task and finishTask() logs it.
void Task::await_resume() {
  if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

void NextFixedStep::await_suspend(std::coroutine_handle<> h) const {
  // Awaited during step 7, the target is 8, so the task phase at the end of step 7 does not resume
  // it.
  if (TaskState* t = suspending(h, WaitKind::FixedStep)) t->fixedTarget = Time::fixedStepCount() + 1;
}
void NextFrame::await_suspend(std::coroutine_handle<> h) const { suspending(h, WaitKind::Frame); }
void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
  // Even 0 seconds waits for a later frame, because resumeTasks() also compares registeredFrame.
  if (TaskState* t = suspending(h, WaitKind::Scaled)) t->until = Time::time() + seconds;
}
void WaitRealSeconds::await_suspend(std::coroutine_handle<> h) const {
  if (TaskState* t = suspending(h, WaitKind::Real)) t->until = Time::unscaledTime() + seconds;
}
void TaskHandle::await_suspend(std::coroutine_handle<> h) const {
  if (TaskState* t = suspending(h, WaitKind::OtherTask)) t->waitTask = id_;
}
bool TaskHandle::running() const {
  World* w = World::current();
  // Id 0 belongs to an empty handle. An id no longer in the list counts as ended.
  return w && id_ != 0 && WorldAccess::taskRunning(*w, id_);
}

// --- world

World::World(WorldOptions options) : options_(options), tweens_(std::make_unique<TweenRunner>()) {
  if (current_) log::warning("World: a second world replaces the current one");
  // Without the inits no template finds an engine component and no per-world state is reset.
  if (!engineReady()) log::error("World: created before ax::initEngine() registered the engine's modules");
  // Set before the resets run, so they can reach the new world through current().
  current_ = this;
  slots_.resize(1);  // index 0 is none
  // Time and input are shared between worlds, so a new world has to clear what the last one left.
  Time::state() = Time::State{};
  Input::reset();
  for (auto& reset : worldResets()) reset();
}

World::~World() {
  // Tear down in reverse order of creation, without running game hooks.
  for (auto& t : tasks_)
    if (t->root && !t->running) t->root.destroy();
  tasks_.clear();
  systems_.clear();
  tweens_.reset();
  // Marks the owned objects and components before freeing them, so lookup() returns null for them
  // while their destructors run.
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
    for (auto& c : (*it)->components_) c->destroyed_ = true;
    (*it)->destroyed_ = true;
  }
  owned_.clear();
  // A newer world may have taken over already and must stay current.
  if (current_ == this) current_ = nullptr;
}

World* World::current() { return current_; }

void World::onWorldCreated(std::function<void()> reset) { worldResets().push_back(std::move(reset)); }

void World::markEngineReady() { engineReady() = true; }

// Takes a free slot if there is one; its generation was renewed on release, so ids of the previous
// holder do not match the new object.
void World::registerObject(Object* o) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({nullptr, nextGeneration()});
  }
  slots_[index].ptr = o;
  o->id_ = {index, slots_[index].generation};
}

void World::unregisterObject(Object* o) {
  ObjectId id = o->id_;
  if (id.isNone() || id.index >= slots_.size()) return;
  Slot& s = slots_[id.index];
  // Only the slot's present holder may release it, which keeps a stale id from freeing someone
  // else's slot.
  if (s.ptr != o || s.generation != id.generation) return;
  s.ptr = nullptr;
  // Renewed at release, so old ids fail from this moment and not just after the slot is reused.
  s.generation = nextGeneration();
  freeSlots_.push_back(id.index);
  o->id_ = {};
}

Object* World::lookup(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  // Objects merely pending destruction are still found; they disappear once destroyed_ is set.
  if (s.generation != id.generation || !s.ptr || s.ptr->destroyed_) return nullptr;
  return s.ptr;
}

GameObject* World::createObject(const std::string& name) {
  auto go = std::make_unique<GameObject>(name);
  GameObject* raw = go.get();
  // freeObject() uses this index to remove the object without a search, so it must match the
  // position in owned_.
  raw->ownedIndex_ = owned_.size();
  owned_.push_back(std::move(go));
  raw->inScene_ = true;
  attachRoot(raw->transform_);
  return raw;
}

// A template is owned but gets no root entry and no inScene_ flag, so searches and objectCount()
// pass it by.
GameObject* World::createTemplateObject(const std::string& name) {
  auto go = std::make_unique<GameObject>(name);
  GameObject* raw = go.get();
  raw->ownedIndex_ = owned_.size();
  raw->template_ = true;
  owned_.push_back(std::move(go));
  return raw;
}

void World::attachRoot(Transform* t) {
  if (std::find(roots_.begin(), roots_.end(), t) == roots_.end()) roots_.push_back(t);
}

void World::detachRoot(Transform* t) { roots_.erase(std::remove(roots_.begin(), roots_.end(), t), roots_.end()); }

size_t World::objectCount() const {
  size_t n = 0;
  for (auto& o : owned_)
    if (!o->template_ && o->inScene_) ++n;
  return n;
}

// Registers the update hooks even on an inactive object, since runHookList() checks activity on
// each pass. Waking is left to awakeAndEnable() in that case.
void World::componentAdded(Component* c) {
  if (c->gameObject_->template_) return;  // templates never run hooks
  if (c->hooks_ & kHookFixedUpdate) fixedUpdates_.push_back(c);
  if (c->hooks_ & kHookUpdate) updates_.push_back(c);
  if (c->hooks_ & kHookLateUpdate) lateUpdates_.push_back(c);
  GameObject* go = c->gameObject_;
  if (!go->activeInHierarchy()) return;
  c->awoken_ = true;
  callHook(c, &Component::onAwake, "onAwake");
  // onAwake may have disabled, deactivated or destroyed the component, so the state is checked
  // again.
  if (c->enabled_ && !c->enabledCalled_ && go->activeInHierarchy() && c->alive()) {
    // Set before the hook, so a change of enabled_ inside it cannot call onEnable twice. The flag
    // also pairs each onEnable with one onDisable.
    c->enabledCalled_ = true;
    callHook(c, &Component::onEnable, "onEnable");
  }
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    startQueue_.push_back(c);
  }
}

// Wakes an object's components and then its active children. It is also the way back after a
// deactivation: awoken_ and started_ stay set, so onAwake and onStart are not repeated while
// onEnable is.
void World::awakeAndEnable(GameObject* go) {
  if (!go->activeInHierarchy()) return;
  // Indexes, not iterators, because a hook may add components and reallocate the vector.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    // A hook of an earlier component may have switched the object off, which ends the walk.
    if (!go->activeInHierarchy()) return;
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      callHook(c, &Component::onAwake, "onAwake");
    }
    if (c->enabled_ && !c->enabledCalled_ && go->activeInHierarchy()) {
      c->enabledCalled_ = true;
      callHook(c, &Component::onEnable, "onEnable");
    }
    if (!c->started_ && !c->startQueued_ && c->enabled_) {
      c->startQueued_ = true;
      startQueue_.push_back(c);
    }
  }
  auto& kids = go->transform_->children_;
  for (size_t i = 0; i < kids.size(); ++i) {
    GameObject* child = kids[i]->gameObject();
    if (child->activeSelf_) awakeAndEnable(child);
  }
}

// Counterpart of awakeAndEnable(). Unlike disabling a single component, it also stops the tasks.
void World::disableTree(GameObject* go) {
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      callHook(c, &Component::onDisable, "onDisable");
    }
    stopTasksOf(c);
  }
  auto& kids = go->transform_->children_;
  for (size_t i = 0; i < kids.size(); ++i) {
    GameObject* child = kids[i]->gameObject();
    // A child that was switched off itself is already disabled, with its subtree.
    if (child->activeSelf_) disableTree(child);
  }
}

void World::activationChanged(GameObject* go, bool nowActive) {
  if (nowActive) awakeAndEnable(go);
  else disableTree(go);
}

void World::componentEnabledChanged(Component* c) {
  GameObject* go = c->gameObject_;
  // On an inactive object enabled_ is only remembered; awakeAndEnable() reads it later.
  if (!go || !go->activeInHierarchy() || c->destroyed_) return;
  if (c->enabled_) {
    if (!c->enabledCalled_) {
      c->enabledCalled_ = true;
      callHook(c, &Component::onEnable, "onEnable");
    }
    if (!c->started_ && !c->startQueued_) {
      c->startQueued_ = true;
      startQueue_.push_back(c);
    }
  } else if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    callHook(c, &Component::onDisable, "onDisable");
  }
}

// Keeps an exception inside the one hook, so the pass goes on. The caller's flags are already set,
// so a failed onAwake or onStart is not tried again.
void World::callHook(Component* c, void (Component::*hook)(), const char* name) {
  try {
    (c->*hook)();
  } catch (const std::exception& e) {
    log::error(std::string(name) + " of " + describe(c) + " failed: " + e.what());
  } catch (...) {
    log::error(std::string(name) + " of " + describe(c) + " failed");
  }
}

void World::runHookList(std::vector<Component*>& list, void (Component::*hook)(), const char* name) {
  // While this is above 0, compactLists() is held off in flushDestroys(), so indexes stay put and
  // destroyed components keep their memory.
  ++iterating_;
  size_t n = list.size();  // components added during the pass wait for the next one
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Requiring started_ guarantees that onStart was called before the first update hook.
    if (!c || c->destroyed_ || !c->started_ || c->pendingDestroy_ || !c->enabled_) continue;
    GameObject* go = c->gameObject_;
    if (go->pendingDestroy_ || !go->activeInHierarchy()) continue;
    callHook(c, hook, name);
  }
  --iterating_;
}

void World::startPass() {
  // The local queue below is unknown to compactLists(), so memory must not be released during the
  // loop.
  ++iterating_;
  std::vector<Component*> queue;
  // Components queued by an onStart land in the emptied startQueue_ and wait for the next pass.
  queue.swap(startQueue_);
  for (Component* c : queue) {
    if (!c || c->destroyed_) continue;
    c->startQueued_ = false;
    if (c->started_ || c->pendingDestroy_) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled
    c->started_ = true;
    callHook(c, &Component::onStart, "onStart");
  }
  --iterating_;
}

void World::fixedStep() {
  auto& ts = Time::state();
  ts.inFixedStep = true;
  // Counted before the tasks run, so those waiting for this step are ready in it.
  ++ts.fixedStepCount;
  runHookList(fixedUpdates_, &Component::onFixedUpdate, "onFixedUpdate");
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(*this, Time::kFixedDeltaTime);
  // Comes after the systems, so a task waiting on the step sees their results.
  resumeTasks(true);
  ts.inFixedStep = false;
}

void World::frame(float dt) {
  // Written as a negation so that NaN becomes 0 too, as a negative delta does.
  if (!(dt >= 0)) dt = 0;
  auto& ts = Time::state();
  Input::beginFrame();
  ++ts.frameCount;
  ts.unscaledDeltaTime = dt;
  ts.deltaTime = dt * ts.timeScale;
  ts.time += ts.deltaTime;
  ts.unscaledTime += dt;
  // Every system finishes frameBegin() before the first one delivers callbacks.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameBegin(*this);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->deliverCallbacks(*this);

  // Gives new components their onStart before the first fixed step of the frame.
  startPass();
  fixedAccumulator_ += ts.deltaTime;
  // A long hitch runs at most ten steps; the rest of the backlog is dropped.
  if (fixedAccumulator_ > 10.0 * Time::kFixedDeltaTime) fixedAccumulator_ = 10.0 * Time::kFixedDeltaTime;
  // Starting from 0, a delta of 2.5 steps runs two and leaves half a step for the next frame. The
  // time scale is tested on each round, so a hook that sets it to 0 stops the remaining steps. The
  // small tolerance keeps rounding from delaying a step.
  while (ts.timeScale > 0 && fixedAccumulator_ >= double(Time::kFixedDeltaTime) - 1e-6) {
    fixedAccumulator_ -= double(Time::kFixedDeltaTime);
    fixedStep();
  }
  // Components created during the fixed steps get their onStart before this frame's onUpdate.
  startPass();
  runHookList(updates_, &Component::onUpdate, "onUpdate");
  resumeTasks(false);
  tweens_->update(ts.deltaTime, ts.unscaledDeltaTime);
  // Runs after tasks and tweens, so it sees the values they wrote this frame.
  runHookList(lateUpdates_, &Component::onLateUpdate, "onLateUpdate");
  flushDestroys();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameEnd(*this);
}

bool World::runUntil(const std::function<bool()>& done, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    // Tested before each frame, so a condition that already holds runs none; the last return
    // covers the final frame.
    if (done()) return true;
    frame(dt);
  }
  return done();
}

void World::runFor(float seconds, float dt) {
  // Rounds to the nearest count: 1 second at dt 0.3 is 3.33 + 0.5, so 3 frames. dt must be above
  // 0.
  int frames = static_cast<int>(seconds / dt + 0.5f);
  for (int i = 0; i < frames; ++i) frame(dt);
}

void World::addSystem(std::unique_ptr<WorldSystem> s) { systems_.push_back(std::move(s)); }

// --- tasks

TaskHandle World::startTask(Component* owner, Task task) {
  // A task starts on an active object only, and is listed before its first resume so that it can
  // be found and stopped while it runs. That resume happens right here, so a task without waits
  // has ended when the handle is returned.
  if (!task.valid()) return {};
  if (!owner || owner->destroyed_ || !owner->gameObject_ || !owner->gameObject_->activeInHierarchy()) {
    log::error("a task could not start: " + (owner ? describe(owner) : std::string("no component")) + " is not active");
    return {};
  }
  auto st = std::make_unique<TaskState>();
  st->id = nextTaskId_++;
  st->owner = owner->id();
  st->root = task.release();
  st->current = st->root;
  TaskState* raw = st.get();
  tasks_.push_back(std::move(st));
  uint64_t id = raw->id;
  resumeTask(raw);
  return TaskHandle(id);
}

void World::resumeTask(TaskState* t) {
  // A running task may start another one, so the previous value is put back afterwards.
  TaskState* prev = g_running;
  g_running = t;
  t->kind = WaitKind::None;
  t->running = true;
  t->current.resume();
  t->running = false;
  g_running = prev;
  // No wait kind after the resume means the coroutine ended or suspended on something the
  // scheduler does not know, and nothing here would wake it.
  if (t->cancelled || t->root.done() || t->kind == WaitKind::None) finishTask(t);
}

void World::finishTask(TaskState* t) {
  if (t->finished) return;
  // Set first, because destroying the frame runs destructors that may try to stop the task again.
  t->finished = true;
  if (t->root) {
    // The error lives in the coroutine frame and has to be read before destroy().
    if (t->root.done() && t->root.promise().error) {
      std::string what = "unknown error";
      try {
        std::rethrow_exception(t->root.promise().error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      Object* o = lookup(t->owner);
      log::error("a task of " + (o ? describe(static_cast<Component*>(o)) : std::string("a destroyed component")) +
                 " failed and ended: " + what);
    }
    // Nested tasks go too, as the awaiting frame owns their Task objects.
    t->root.destroy();
    t->root = {};
  }
}

void World::resumeTasks(bool fixedPhase) {
  auto& ts = Time::state();
  // Tasks started during the loop have already run to their first wait and are not tested until
  // the next pass.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    // The pointer outlives a growing tasks_, since the states are allocated one by one.
    TaskState* t = tasks_[i].get();
    if (t->finished || t->running) continue;
    Object* owner = lookup(t->owner);
    if (!owner) {
      finishTask(t);
      continue;
    }
    if (owner->pendingDestroy_) continue;  // it ends with the object at the end of the frame
    bool ready = false;
    switch (t->kind) {
      case WaitKind::FixedStep:
        ready = fixedPhase && ts.fixedStepCount >= t->fixedTarget;
        break;
      case WaitKind::Frame:
        // A wait registered in onUpdate of frame 10 resumes in frame 11, not in the task phase of
        // frame 10.
        ready = !fixedPhase && ts.frameCount > t->registeredFrame;
        break;
      case WaitKind::Scaled:
        // WaitSeconds of 1.5 at time 2.0 resumes in the first later frame whose time reaches 3.5.
        ready = !fixedPhase && ts.frameCount > t->registeredFrame && ts.time >= t->until - 1e-6;
        break;
      case WaitKind::Real:
        ready = !fixedPhase && ts.frameCount > t->registeredFrame && ts.unscaledTime >= t->until - 1e-6;
        break;
      case WaitKind::OtherTask:
        // No frame test here: if the other task ended earlier in this loop, the waiting one goes
        // on in the same pass.
        ready = !fixedPhase && !taskRunning(t->waitTask);
        break;
      case WaitKind::None:
        break;
    }
    if (ready) resumeTask(t);
  }
  // Inside a running task, callers further up the stack still hold pointers into the list, so the
  // cleanup is left to an outer pass.
  if (g_running == nullptr)
    std::erase_if(tasks_, [](const std::unique_ptr<TaskState>& t) { return t->finished && !t->running; });
}

void World::stopTask(uint64_t id) {
  for (auto& t : tasks_)
    if (t->id == id && !t->finished) {
      if (t->running) t->cancelled = true;  // ends when it next waits
      else finishTask(t.get());
      return;
    }
}

// Matches by id, so it has to run before unregisterObject() clears the owner's id.
void World::stopTasksOf(Component* owner) {
  ObjectId oid = owner->id_;
  for (auto& t : tasks_)
    if (t->owner == oid && !t->finished) {
      if (t->running) t->cancelled = true;
      else finishTask(t.get());
    }
}

bool World::taskRunning(uint64_t id) const {
  for (auto& t : tasks_)
    if (t->id == id) return !t->finished;
  return false;
}

size_t World::taskCount() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (!t->finished) ++n;
  return n;
}

// --- destruction

void World::destroy(GameObject* obj) {
  if (!obj || obj->destroyed_ || obj->pendingDestroy_) return;
  // Marks the whole subtree now, which silences its update hooks, tasks and tweens for the rest of
  // the frame. Only the top is queued, since freeObject() takes the children along.
  std::vector<GameObject*> stack{obj};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->pendingDestroy_ = true;
    for (auto& c : g->components_) c->pendingDestroy_ = true;
    for (Transform* ch : g->transform_->children_) stack.push_back(ch->gameObject());
  }
  destroyQueue_.push_back(obj);
}

void World::destroy(Component* c) {
  if (!c || c->destroyed_ || c->pendingDestroy_) return;
  // Code all over the scene reads transform_ without a null check, so it lives as long as its
  // object.
  if (c == c->gameObject_->transform_) {
    log::error("destroy: a transform cannot be removed from '" + c->gameObject_->name() + "'");
    return;
  }
  c->pendingDestroy_ = true;
  componentDestroyQueue_.push_back(c);
}

void World::destroyImmediate(GameObject* obj) {
  if (!obj || obj->destroyed_) return;
  destroy(obj);
  // Flushes everything pending, not just obj. During a hook pass the memory itself is still kept
  // until the pass ends.
  flushDestroys();
}

// Tears an object down in a set order: children, hooks, systems, tasks and tweens, links, ids,
// ownership. The hooks and systems therefore still see valid ids and a linked parent.
void World::freeObject(GameObject* go) {
  // Children first, so a parent's onDestroy still sees a consistent object.
  while (!go->transform_->children_.empty()) {
    GameObject* child = go->transform_->children_.back()->gameObject();
    child->pendingDestroy_ = true;
    freeObject(child);
  }
  for (auto& c : go->components_) {
    if (c->destroyed_) continue;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      callHook(c.get(), &Component::onDisable, "onDisable");
    }
    // A component that was not woken gets no onDestroy, which is why discarding a template runs no
    // hooks.
    if (c->awoken_) callHook(c.get(), &Component::onDestroy, "onDestroy");
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->objectDestroyed(*this, *go);
  // Tasks and tweens are matched by id, so they are ended before the ids are cleared below.
  for (auto& c : go->components_) {
    stopTasksOf(c.get());
    tweens_->kill(c->id());
  }
  tweens_->kill(go->id());
  Transform* t = go->transform_;
  if (t->parent_) {
    auto& v = t->parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
    t->parent_ = nullptr;
  } else {
    detachRoot(t);
  }
  for (auto& c : go->components_) {
    c->destroyed_ = true;
    unregisterObject(c.get());
  }
  go->destroyed_ = true;
  unregisterObject(go);
  listsDirty_ = true;
  // Free the memory: swap with the last owned object.
  size_t idx = go->ownedIndex_;
  // With five objects and idx 1, the one at 4 moves to 1 and its ownedIndex_ becomes 1; the others
  // keep their places.
  std::unique_ptr<GameObject> keep = std::move(owned_[idx]);
  if (idx + 1 != owned_.size()) {
    owned_[idx] = std::move(owned_.back());
    owned_[idx]->ownedIndex_ = idx;
  }
  owned_.pop_back();
  // Hook lists, queues and callers may still point here, so the object stays allocated until
  // compactLists().
  graveyard_.push_back(std::move(keep));
}

void World::flushDestroys() {
  // onDisable and onDestroy can destroy more, so it repeats until both queues stay empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps) {
      // The component may have been freed with its object since it was queued; the graveyard keeps
      // this flag readable.
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        callHook(c, &Component::onDisable, "onDisable");
      }
      if (c->awoken_) callHook(c, &Component::onDestroy, "onDestroy");
      stopTasksOf(c);
      tweens_->kill(c->id());
      c->destroyed_ = true;
      unregisterObject(c);
      listsDirty_ = true;
      auto& v = c->gameObject_->components_;
      for (auto& up : v)
        if (up.get() == c) {
          graveyardComponents_.push_back(std::move(up));
          break;
        }
      std::erase_if(v, [](const std::unique_ptr<Component>& p) { return !p; });
    }
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    // A child queued before its parent can be in the list as well, already freed through the
    // parent.
    for (GameObject* g : objs)
      if (!g->destroyed_) freeObject(g);
  }
  if (listsDirty_ && iterating_ == 0) compactLists();
}

// The lists are filtered first because the test reads destroyed_, which needs the memory that the
// graveyards then release.
void World::compactLists() {
  auto dead = [](Component* c) { return c == nullptr || c->destroyed_; };
  std::erase_if(fixedUpdates_, dead);
  std::erase_if(updates_, dead);
  std::erase_if(lateUpdates_, dead);
  std::erase_if(startQueue_, dead);
  graveyard_.clear();
  graveyardComponents_.clear();
  listsDirty_ = false;
}

GameObject* World::findWithTag(const std::string& tag) const {
  // Pushed in reverse so that the first root is popped first. With roots A and B and a child C of
  // A, the order is A, C, B.
  std::vector<Transform*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject* g = t->gameObject();
    if (g->activeInHierarchy() && g->tag() == tag && !g->pendingDestroy_) return g;
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

GameObject* World::findByName(const std::string& name) const {
  // The same depth-first walk in sibling order as findWithTag().
  std::vector<Transform*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    GameObject* g = t->gameObject();
    if (g->activeInHierarchy() && g->name() == name) return g;
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// --- instantiation

GameObject* World::instantiate(const GameObject* original, Transform* parent) {
  if (!original || original->destroyed_) {
    log::error("instantiate: the original is none");
    return nullptr;
  }
  GameObject* copy = cloneTree(original, parent);
  return copy;
}

// Position and rotation are world values, under a parent too.
GameObject* World::instantiate(const GameObject* original, Vec3 position, Quat rotation, Transform* parent) {
  if (!original || original->destroyed_) {
    log::error("instantiate: the original is none");
    return nullptr;
  }
  return cloneTree(original, parent, &position, &rotation);
}

GameObject* World::cloneAsTemplate(const GameObject* original) {
  if (!original || original->destroyed_) return nullptr;
  return cloneTree(original, nullptr, nullptr, nullptr, true);
}

void World::discardTemplate(GameObject* root) {
  if (!root || root->destroyed_) return;
  // Skips the destroy queue and frees the tree at once; only the release of memory may have to
  // wait for a running pass.
  freeObject(root);
  if (iterating_ == 0) compactLists();
}

GameObject* World::cloneTree(const GameObject* src, Transform* parent, const Vec3* pos, const Quat* rot,
                             bool asTemplate) {
  // Maps ids in the source tree to ids in the copy. It is complete before the fields are copied,
  // so a reference to an object later in the tree can be redirected too.
  RemapTable remap;
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  // Build the copy outside the scene so nothing wakes up half-made.
  std::function<GameObject*(const GameObject*)> build = [&](const GameObject* s) {
    auto go = std::make_unique<GameObject>(s->name_);
    GameObject* d = go.get();
    d->ownedIndex_ = owned_.size();
    d->template_ = asTemplate;
    owned_.push_back(std::move(go));
    d->tag_ = s->tag_;
    d->layer_ = s->layer_;
    d->activeSelf_ = s->activeSelf_;
    d->hidden_ = s->hidden_;
    d->transform_->localPosition_ = s->transform_->localPosition_;
    d->transform_->localRotation_ = s->transform_->localRotation_;
    d->transform_->localScale_ = s->transform_->localScale_;
    remap.map[s->id().packed()] = d->id();
    remap.map[s->transform_->id().packed()] = d->transform_->id();
    pairs.emplace_back(s, d);
    for (auto& c : s->components_) {
      // The new object comes with its own transform, whose placement was copied above.
      if (c.get() == s->transform_ || c->destroyed_) continue;
      const ComponentType* type = Registry::find(c->typeName());
      if (!type) {
        log::error(std::string("instantiate: the component type '") + c->typeName() + "' on '" + s->name_ +
                   "' is used before it is registered (its module's init lists it) and was not copied");
        continue;
      }
      auto nc = type->create();
      Component* raw = nc.get();
      raw->enabled_ = c->enabled_;
      raw->gameObject_ = d;
      raw->hooks_ = type->hooks;
      d->components_.push_back(std::move(nc));
      remap.map[c->id().packed()] = raw->id();
    }
    for (Transform* ch : s->transform_->children_) {
      if (ch->gameObject()->destroyed_) continue;
      GameObject* dc = build(ch->gameObject());
      dc->transform_->parent_ = d->transform_;
      d->transform_->children_.push_back(dc->transform_);
    }
    return d;
  };
  GameObject* top = build(src);
  for (auto& [s, d] : pairs) {
    // Index 0 of the copy is its transform. The two skips below repeat those of the build, which
    // keeps di in step with the source.
    size_t di = 1;
    for (auto& c : s->components_) {
      if (c.get() == s->transform_ || c->destroyed_) continue;
      const ComponentType* type = Registry::find(c->typeName());
      if (!type) continue;
      Component* dst = d->components_[di++].get();
      for (auto& f : type->fields) f.copy(dst, c.get(), remap);
    }
  }
  Transform* tt = top->transform_;
  if (asTemplate) return top;
  // Placement: local under a parent, world at the root.
  if (!parent) {
    // Without the source's parents above it, the copy needs the world values as its local ones to
    // appear in the same place.
    tt->localPosition_ = src->transform_->position();
    tt->localRotation_ = src->transform_->rotation();
    tt->localScale_ = src->transform_->lossyScale();
  }
  for (auto& [s, d] : pairs) d->inScene_ = true;
  if (parent) {
    tt->parent_ = parent;
    parent->children_.push_back(tt);
  } else {
    attachRoot(tt);
  }
  // Set after the parent link, since the conversion to local values goes through it.
  if (pos) tt->setPosition(*pos);
  if (rot) tt->setRotation(*rot);
  // Must precede the waking: a component added by an onAwake registers itself in componentAdded()
  // and would be listed twice here.
  for (auto& [s, d] : pairs)
    for (auto& c : d->components_) componentHooksRegistered(c.get());
  if (top->activeInHierarchy()) awakeAndEnable(top);
  return top;
}

// Does not look for duplicates, so call it once per component; a second entry would run its hooks
// twice per pass.
void World::componentHooksRegistered(Component* c) {
  if (c->hooks_ & kHookFixedUpdate) fixedUpdates_.push_back(c);
  if (c->hooks_ & kHookUpdate) updates_.push_back(c);
  if (c->hooks_ & kHookLateUpdate) lateUpdates_.push_back(c);
}

void destroy(GameObject* obj) {
  // Without a current world the free functions do nothing.
  if (World* w = World::current()) w->destroy(obj);
}
void destroy(Component* c) {
  if (World* w = World::current()) w->destroy(c);
}
GameObject* instantiate(const GameObject* original, Transform* parent) {
  World* w = World::current();
  return w ? w->instantiate(original, parent) : nullptr;
}

}  // namespace ax
