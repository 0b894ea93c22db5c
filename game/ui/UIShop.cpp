#include "game/ui/UIShop.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UIShop)

ax::Task UIShop::Init() { co_return; }

void UIShop::EnableUI() {}
