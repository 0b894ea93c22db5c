#include "game/ui/UIHouseView.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UIHouseView)
