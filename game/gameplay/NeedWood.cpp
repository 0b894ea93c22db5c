/*
 * Writes the label on its own object once, at start, with saved over needed wood, such as 40/100.
 */
#include "game/gameplay/NeedWood.h"

#include <string>

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(NeedWood)

void NeedWood::onStart() {
  neededWood = getComponent<ax::TextLabel>();
  auto gm = GameManager::Instance();
  neededWood->setText("<sprite=12>\n" + std::to_string(gm->SavedWood()) + "/" + std::to_string(gm->woodNeeded));
}
