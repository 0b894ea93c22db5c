#include "game/ui/UIGetSkin.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UIGetSkin)

void UIGetSkin::EnableUI() {}
