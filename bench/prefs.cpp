// One persisted property write, as GameManager's setters do it: the whole profile serialised,
// written under "_data" and flushed to disk with full durability. The coin fly does six a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs/pref_store.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"

namespace {

// A scratch data directory on the disk the benchmark runs from ($AX_BENCH_DIR, else the system's
// temporary directory), removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("AX_BENCH_DIR");
    std::string pattern =
        (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "axbench-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

void BM_PersistedPropertyWrite(benchmark::State& state) {
  ScratchDir dir;
  if (!ax::PrefStore::openMain(dir.path)) {
    state.SkipWithError("the store could not be opened");
    return;
  }
  UserData userData;
  PrefStoreExt::SkinFlags skins;
  PrefStoreExt::HouseFlags houses;
  PrefStoreExt::BootProfile(userData, skins, houses);
  for (auto _ : state) {
    userData.money += 50;  // one step of the coin fly
    userData.Save();
  }
  ax::PrefStore::closeMain();
  ax::PrefStore::main().deleteAll();
}
BENCHMARK(BM_PersistedPropertyWrite)->Unit(benchmark::kMicrosecond);

// The same write without the disk: what serialising and storing cost on their own.
void BM_ProfileSerialiseOnly(benchmark::State& state) {
  UserData userData;
  ax::PrefStore memory;
  for (auto _ : state) {
    userData.money += 50;
    memory.setString(PrefStoreExt::DATA_KEY, userData.ToJson());
    benchmark::DoNotOptimize(memory);
  }
}
BENCHMARK(BM_ProfileSerialiseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
