// The skin progress screen: its content is still to be built; for now the root with its component, so that the
// boot builds it and the switches show and hide it.
#include "tools/screengen/screens.h"

namespace screengen {

Json ProgressHouseScreen() { return Template(ScreenRoot("ProgressHouse", "UIGetSkin")); }

}  // namespace screengen
