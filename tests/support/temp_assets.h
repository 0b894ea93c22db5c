#pragma once
// A throw-away asset root for tests: write files, point the store at it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/assets/asset_store.h"

namespace axtest {

class TempAssets {
 public:
  TempAssets() {
    // Made at once under a name no other test process has: process ids do not tell processes
    // apart everywhere (under node every one is 42).
    std::string pattern = (std::filesystem::temp_directory_path() / "axeway-assets-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch asset folder");
    dir_ = pattern;
    previous_ = ax::AssetStore::root();
    ax::AssetStore::setRoot(dir_.string());
    ax::AssetStore::clearCache();
  }
  ~TempAssets() {
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& relative, const std::string& content) const {
    auto p = dir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
  std::string previous_;
};

}  // namespace axtest
