/*
 * Holds compile-time checks on the layer numbers and sight masks; nothing here runs.
 */
#include "game/core/Layers.h"

static_assert(Layers::PLAYER != Layers::OBSTACLE && Layers::OBSTACLE != Layers::TREE &&
                  Layers::TREE != Layers::CHARACTER && Layers::CHARACTER != Layers::AXE &&
                  Layers::AXE != Layers::PLAYER,
              "one layer for each kind of thing");
// With player 6, obstacle 7 and tree 8 the masks are 0x40 and 0x180, which share no bit.
static_assert((Layers::TARGET_MASK & Layers::SIGHT_BLOCKER_MASK) == 0, "the runner never hides himself");
static_assert((Layers::SIGHT_BLOCKER_MASK & (Layers::Mask(Layers::CHARACTER) | Layers::Mask(Layers::AXE))) == 0,
              "characters and the blade do not block sight");
