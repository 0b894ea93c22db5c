#pragma once
// Points the app-wide store at a fresh scratch directory for one test, as the game's boot does.
#include <gtest/gtest.h>

#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ax::PrefStore::openMain(dir.str())); }
  void TearDown() override {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
  }
  ax::PrefStore& store() { return ax::PrefStore::main(); }
  // Closes the app and starts it again on the same directory.
  void restart() {
    ax::PrefStore::closeMain();
    ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
  }

  axtest::TempDir dir;
};
