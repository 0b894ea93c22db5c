// Arbitrary stored text through the profile parser, the repair and the whole load. Whatever the
// text, nothing may crash, a parsed profile must come back unchanged from its own stored text, and
// a loaded profile must never hold an index outside its table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "game/app/GameInit.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void requireIndicesInRange(const UserData& d) {
  require(d.skinUsed >= 0 && d.skinUsed < PrefStoreExt::SKIN_COUNT);
  require(d.randomHouse >= 0 && d.randomHouse <= PrefStoreExt::HOUSE_COUNT);
  require(d.completedHouse >= 0);
  require(d.level >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = ax::log::setQuiet(true) || true;
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto parsed = UserData::FromJson(text)) {
    UserData d = *parsed;
    d.Repair();
    requireIndicesInRange(d);
    require(d.Repair() == 0);  // a repaired profile needs no second repair
    std::string stored = d.ToJson();
    auto again = UserData::FromJson(stored);
    require(again.has_value());
    require(*again == d);
    require(again->ToJson() == stored);
  }

  // The load as the boot runs it, on the in-memory app store (nothing touches the disk).
  ax::PrefStore& store = ax::PrefStore::main();
  store.deleteAll();
  store.setString(PrefStoreExt::DATA_KEY, text);
  requireIndicesInRange(UserData::Load());
  require(store.getString(PrefStoreExt::DATA_KEY) == text);  // loading never rewrites the text
  return 0;
}
