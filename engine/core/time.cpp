/*
 * Keeps one set of clock values for the whole process and hands them out through static accessors.
 * Nothing here advances time; the accessors read what was last written into state().
 */
#include "engine/core/time.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace ax {

Time::State& Time::state() {
  static State s;
  return s;
}
// Code shared by frame and fixed updates can call this in both and get the matching step.
float Time::deltaTime() { return state().inFixedStep ? kFixedDeltaTime : state().deltaTime; }
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
double Time::time() { return state().time; }
double Time::unscaledTime() { return state().unscaledTime; }
float Time::timeScale() { return state().timeScale; }
void Time::setTimeScale(float s) {
  // Written as !(s >= 0) so that NaN is refused too; zero passes.
  if (!(s >= 0) || !std::isfinite(s)) {
    log::error("Time: refused time scale " + std::to_string(s));
    return;
  }
  state().timeScale = s;
}
uint64_t Time::frameCount() { return state().frameCount; }
uint64_t Time::fixedStepCount() { return state().fixedStepCount; }
bool Time::inFixedStep() { return state().inFixedStep; }
int Time::targetFrameRate() { return state().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { state().targetFrameRate = fps; }
int Time::sleepTimeout() { return state().sleepTimeout; }
void Time::setSleepTimeout(int s) { state().sleepTimeout = s; }

}  // namespace ax
