#pragma once
// The console of the page the game runs in, where a player's or a tester's browser shows what the
// game reports beside the log. On the desktop there is no such console and nothing is written.
#include <string>

namespace ax {

/// Writes the line on the page's console (console.info) in the browser; nothing on the desktop
/// nor under node.
void toBrowserConsole(const std::string& line);

}  // namespace ax
