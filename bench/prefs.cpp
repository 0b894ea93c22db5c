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

namespace {

// A played store on the scratch disk: the profile, the fourteen flags and a payout owed.
void writePlayed(const std::string& dir) {
  ax::PrefStore s(dir);
  s.setString(PrefStoreExt::DATA_KEY, UserData{}.ToJson());
  for (int i = 0; i < PrefStoreExt::SKIN_COUNT; ++i)
    s.setInt(PrefStoreExt::FlagKey(PrefStoreExt::SKIN_BOUGHT_KEY, i), 1);
  for (int i = 0; i < PrefStoreExt::HOUSE_COUNT; ++i)
    s.setInt(PrefStoreExt::FlagKey(PrefStoreExt::HOUSE_COLLECTED_KEY, i), 0);
  s.setInt(PrefStoreExt::PAYOUT_KEY, 471);
}

// The boot's open of a played store: the shape, SQLite's full integrity check (which also compares
// the key's index with the rows), write-ahead logging, every row read.
void BM_OpenAPlayedStore(benchmark::State& state) {
  ScratchDir dir;
  writePlayed(dir.path);
  for (auto _ : state) {
    ax::PrefStore s(dir.path);
    benchmark::DoNotOptimize(s.isPersistent());
  }
}
BENCHMARK(BM_OpenAPlayedStore)->Unit(benchmark::kMicrosecond);

// The integrity check alone, as the open runs it: what it adds to the boot.
void BM_IntegrityCheckOfAPlayedStore(benchmark::State& state) {
  ScratchDir dir;
  writePlayed(dir.path);
  ax::PrefStore s(dir.path);
  for (auto _ : state) benchmark::DoNotOptimize(s.integrityCheck());
}
BENCHMARK(BM_IntegrityCheckOfAPlayedStore)->Unit(benchmark::kMicrosecond);

// Another program (the sqlite3 shell) holds the store's write lock: what one save costs the frame
// it runs in before it gives up and leaves its changes for later. Each measured save is a real
// attempt: the pause before the store tries again passes untimed between them.
void BM_SaveWhileAnotherProgramHoldsTheLock(benchmark::State& state) {
  ScratchDir dir;
  writePlayed(dir.path);
  std::string db = dir.path + "/prefs.sqlite", marker = dir.path + "/held";
  FILE* shell = ::popen(("sqlite3 '" + db + "' >/dev/null 2>&1").c_str(), "w");
  if (!shell) {
    state.SkipWithError("no sqlite3 shell");
    return;
  }
  std::fprintf(shell, "BEGIN IMMEDIATE;\n.system touch '%s'\n", marker.c_str());
  std::fflush(shell);
  for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i) ::usleep(10000);
  if (!std::filesystem::exists(marker)) {
    state.SkipWithError("the shell never took the lock");
    ::pclose(shell);
    return;
  }
  {
    ax::PrefStore s(dir.path);
    UserData userData;
    for (auto _ : state) {
      state.PauseTiming();
      ::usleep(300000);  // past the pause after a failed save
      userData.money += 50;
      state.ResumeTiming();
      // What a coin's landing does.
      s.setString(PrefStoreExt::DATA_KEY, userData.ToJson());
      benchmark::DoNotOptimize(s.flush());
    }
    std::fputs("ROLLBACK;\n.quit\n", shell);
    ::pclose(shell);
  }
}
BENCHMARK(BM_SaveWhileAnotherProgramHoldsTheLock)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
