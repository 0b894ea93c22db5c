#pragma once
// Reading JSON text from files and saves the player may have damaged. Deep nesting is refused
// while parsing, so nothing that walks a parsed document (copies, dumps, template trees) can run
// out of stack on it.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ax {

/// Deepest nesting of arrays and objects accepted; the game's own files stay far below it.
inline constexpr int kMaxJsonDepth = 256;

/// Parses JSON text. On a syntax error or nesting deeper than maxDepth: a discarded value, with
/// the reason in *error when given. Never throws.
nlohmann::json parseJson(std::string_view text, std::string* error = nullptr, int maxDepth = kMaxJsonDepth);

}  // namespace ax
