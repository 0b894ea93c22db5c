#include "game/ui/UILose.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UILose)

void UILose::EnableUI() {}
