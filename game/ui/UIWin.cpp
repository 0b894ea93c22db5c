#include "game/ui/UIWin.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UIWin)

void UIWin::EnableUI() {}
