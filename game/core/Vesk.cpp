/*
 * Maps level 0 to info, 1 to warning, others to error.
 */
#include "game/core/Vesk.h"

#include "engine/core/log.h"

void Vesk::write(int level, const std::string& text) {
  if (level == 0) ax::log::info(text);
  else if (level == 1) ax::log::warning(text);
  else ax::log::error(text);
}
