/*
 * Registers the shop cell's four fields; it has no behaviour here.
 */
#include "game/ui/SkinButton.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(SkinButton, skinID, selectedSkinToggle, particle, locked)
