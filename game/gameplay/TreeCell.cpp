/*
 * Registers the component together with its rb field.
 */
#include "game/gameplay/TreeCell.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(TreeCell, rb)
