/*
 * Draws one factor for all three axes, so the tree keeps its proportions.
 */
#include "game/gameplay/TreeSizeRandomize.h"

#include "engine/core/random.h"
#include "engine/scene/registry_fields.h"

AX_REGISTER(TreeSizeRandomize)

void TreeSizeRandomize::onStart() {
  float r = ax::Random::range(0.3f, 0.56f);
  transform()->setLocalScale({r, r, r});
}
