// The house collection view: its content is still to be built; for now the root with its component, so that the
// boot builds it and the switches show and hide it.
#include "tools/screengen/screens.h"

namespace screengen {

Json HouseViewScreen() { return Template(ScreenRoot("HouseView", "UIHouseView")); }

}  // namespace screengen
