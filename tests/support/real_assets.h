#pragma once
// The game's real asset store and a scratch profile store for one test; both
// are put back as they were when it ends. Declare it after the test's World.
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace axtest {

class RealAssets {
 public:
  RealAssets() : previousRoot_(ax::AssetStore::root()) {
    ax::AssetStore::setRoot(AX_ASSETS_DIR);
    ax::AssetStore::clearCache();
    profileOpen_ = ax::PrefStore::openMain(dir_.str());
  }
  ~RealAssets() {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previousRoot_);
  }
  RealAssets(const RealAssets&) = delete;
  RealAssets& operator=(const RealAssets&) = delete;

  /// False when the scratch profile store could not be opened.
  bool profileOpen() const { return profileOpen_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string previousRoot_;
  bool profileOpen_ = false;
};

}  // namespace axtest
