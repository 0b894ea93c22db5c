/*
 * Turns a message of any streamable type into text and passes it on with a numeric level.
 */
#pragma once
// The game's log facade: information and warnings only while isDebugBuild is
// set, errors always.
#include <sstream>
#include <string>
#include <string_view>

class Vesk {
 public:
  static inline bool isDebugBuild = true;

  template <class T>
  static void Log(const T& message) {
    // The flag is tested before text runs, so a muted message costs no formatting.
    if (isDebugBuild) write(0, text(message));
  }
  template <class T>
  static void LogWarning(const T& message) {
    if (isDebugBuild) write(1, text(message));
  }
  template <class T>
  static void LogError(const T& message) {
    write(2, text(message));
  }

 private:
  template <class T>
  static std::string text(const T& m) {
    // Strings and literals are copied without a stream; other types need an operator<<, so the
    // number 42 becomes "42".
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(m));
    } else {
      std::ostringstream s;
      s << m;
      return s.str();
    }
  }
  static void write(int level, const std::string& text);
};
