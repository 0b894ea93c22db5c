/*
 * Stops the build when TOTAL_SFX and SFX::COUNT, both 19, differ.
 */
#include "game/core/Const.h"

#include "game/core/SFX.h"

static_assert(Const::TOTAL_SFX == static_cast<int>(SFX::COUNT), "one clip slot per sound effect");
