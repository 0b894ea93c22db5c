#pragma once
// The platform log: one line per message on stderr, prefixed by its level.
// Tests capture lines with LogCapture instead of reading stderr.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ax {

enum class LogLevel { Info, Warning, Error };

namespace log {
/// Writes "[info] <text>" to the log.
void info(std::string_view text);
/// Writes "[warning] <text>" to the log.
void warning(std::string_view text);
/// Writes "[error] <text>" to the log.
void error(std::string_view text);
/// Writes one line at the given level.
void write(LogLevel level, std::string_view text);
/// Silences stderr output (captures still see every line); returns the previous value.
bool setQuiet(bool quiet);
}  // namespace log

struct LogLine {
  LogLevel level;
  std::string text;
};

/// Collects every line logged while it lives (from any thread). Captures nest.
class LogCapture {
 public:
  explicit LogCapture(bool alsoToStderr = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  /// Lines of one level, text only.
  std::vector<std::string> texts(LogLevel level) const;
  /// True when some line of the level contains the fragment.
  bool contains(LogLevel level, std::string_view fragment) const;
  size_t count(LogLevel level) const;
  void clear();

 private:
  friend void log::write(LogLevel, std::string_view);
  void push(LogLevel level, std::string_view text);
  bool echo_;
  bool prevQuiet_;
};

}  // namespace ax
