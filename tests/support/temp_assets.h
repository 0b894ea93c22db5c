/*
 * Gives a test its own asset root for the lifetime of one object, then restores the earlier root
 * and deletes the directory.
 */
#pragma once
// A throw-away asset root for tests: write files, point the store at it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_store.h"

namespace axtest {

class TempAssets {
 public:
  TempAssets() {
    static int n = 0;
    // The process id keeps parallel test processes apart, and the counter keeps instances within
    // one process apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("axeway-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    std::filesystem::create_directories(dir_);
    previous_ = ax::AssetStore::root();
    ax::AssetStore::setRoot(dir_.string());
    ax::AssetStore::clearCache();
  }
  ~TempAssets() {
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previous_);
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing, since an exception leaving a
    // destructor would end the program.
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
