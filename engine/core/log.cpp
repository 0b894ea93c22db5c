/*
 * Sends each message to every live capture and, unless silenced, to stderr. logMutex serialises
 * writes and guards the list of captures; storeMutex guards the captured lines, which are kept
 * here and keyed by the capture's address. Code needing both takes logMutex first, and keeping
 * that order avoids deadlock.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace ax {
namespace {
// Built on first use, so it is ready even for code that runs during static initialisation.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> v;
  return v;
}
std::vector<LogLine>& storeOf(const LogCapture* c);
std::mutex storeMutex;
std::vector<std::pair<const LogCapture*, std::vector<LogLine>>> stores;
// Creates an empty entry on first lookup. Call it with storeMutex held and drop the reference
// before unlocking, since adding another entry can move the vectors.
std::vector<LogLine>& storeOf(const LogCapture* c) {
  for (auto& [k, v] : stores)
    if (k == c) return v;
  stores.emplace_back(c, std::vector<LogLine>{});
  return stores.back().second;
}
std::atomic<bool> quiet{false};
const char* prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "[info] ";
    case LogLevel::Warning:
      return "[warning] ";
    case LogLevel::Error:
      return "[error] ";
  }
  return "";
}
}  // namespace

namespace log {
void write(LogLevel level, std::string_view text) {
  std::lock_guard lock(logMutex());
  bool toStderr = !quiet.load();
  for (LogCapture* c : captures()) {
    c->push(level, text);
    // One echoing capture is enough to print the line despite the quiet flag.
    if (c->echo_) toStderr = true;
  }
  if (toStderr) {
    std::string line = prefix(level);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
bool setQuiet(bool q) { return quiet.exchange(q); }
}  // namespace log

LogCapture::LogCapture(bool alsoToStderr) : echo_(alsoToStderr) {
  std::lock_guard lock(logMutex());
  // Captures must end in reverse order for the flag to come back right: the outer saves false, the
  // inner saves true, and each restores its own value.
  prevQuiet_ = quiet.exchange(true);
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(logMutex());
  auto& v = captures();
  // Unregistering under logMutex ensures no write can still push to this capture while its lines
  // are erased.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  quiet = prevQuiet_;
  std::lock_guard s(storeMutex);
  // The entry must go, or a later capture at the same address would inherit these lines.
  stores.erase(std::remove_if(stores.begin(), stores.end(), [&](auto& p) { return p.first == this; }), stores.end());
}

void LogCapture::push(LogLevel level, std::string_view text) {
  std::lock_guard s(storeMutex);
  storeOf(this).push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard s(storeMutex);
  return storeOf(this);
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  // lines() returns a copy, so the scan runs without holding the lock.
  for (auto& l : lines())
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
  for (auto& l : lines())
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::count(LogLevel level) const { return texts(level).size(); }

void LogCapture::clear() {
  std::lock_guard s(storeMutex);
  storeOf(this).clear();
}

}  // namespace ax
