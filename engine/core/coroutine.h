#pragma once
// C++20 coroutines under their std:: names on every standard library the game builds with.
// libc++ 14 (the browser build's, through emscripten) still has them only in
// <experimental/coroutine>; clang 14 then looks the traits up there itself.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
