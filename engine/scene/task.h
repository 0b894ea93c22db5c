#pragma once
// Resumable tasks on C++20 coroutines. A task is a coroutine returning
// ax::Task; it does nothing until a component starts it, then runs at once up
// to its first wait. Each step ends with one of the waits below:
//
//   co_await ax::NextFixedStep{};          // after the next fixed physics step
//   co_await ax::WaitSeconds{1.5f};        // scaled game time
//   co_await ax::WaitRealSeconds{1.0f};    // real time, ignores the time scale
//   co_await ax::NextFrame{};              // the next frame's task phase
//   co_await otherTask();                  // runs a nested task inline to its end
//   co_await handle;                       // waits for a separately started task
//
// A task dies with its component (or when its object is deactivated): the
// coroutine frame is destroyed at its current wait and never resumed.
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/coroutine.h"

namespace ax {

struct TaskState;

class Task {
 public:
  // A nested task hands back to the task awaiting it without a symmetric transfer (which the
  // browser build cannot use: it compiles to WebAssembly tail calls, which not every phone's
  // browser runs). The co_await resumes the nested task as a plain call; one that ends inside that
  // call simply returns to it, and the awaiting task goes on without suspending. One that waits on
  // the way suspends its parent; when the scheduler later resumes it to its end, its final suspend
  // resumes the parent, one call deeper, for as many levels as the tasks are nested.
  struct promise_type {
    std::coroutine_handle<> continuation;  // the task that awaits this one inline
    bool parentSuspended = false;          // it waited on the way: its end resumes continuation
    std::exception_ptr error;
    TaskState* state = nullptr;
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() { reset(); }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  bool valid() const { return bool(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a Task runs it inline as part of the awaiting task: false (go on at once) when it
  // ended without waiting.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(std::coroutine_handle<> awaiting);
  void await_resume();

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

/// Refers to a started task; reads as finished once it ended or was stopped.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(uint64_t id) : id_(id) {}
  /// True while the task has not yet ended.
  bool running() const;
  uint64_t id() const { return id_; }
  bool operator==(const TaskHandle&) const = default;

  bool await_ready() const noexcept { return !running(); }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}

 private:
  uint64_t id_ = 0;
};

struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

}  // namespace ax
