// Every component class the sources define a registration for is listed in its module's init or
// in RegisterGameComponents: a template naming it loads in a world. A class left out of the lists
// is unknown to templates, which this catches by reading the sources themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/init.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/app/GameInit.h"
#include "game/gameplay/PlayerMovement.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {

// A class name found in the sources, with the path it came from so that a failure can point to the
// file.
struct Registration {
  std::string type;
  std::string file;
};

// AX_REGISTER(Name, ...) in every source under the folder of the tree.
std::vector<Registration> registeredInSources(const std::string& folder) {
  std::vector<Registration> found;
  // The anchor takes the macro only at the very start of a line, so a commented or indented one is
  // not counted. The group captures the first argument: AX_REGISTER(PlayerMovement, ...) gives
  // PlayerMovement.
  const std::regex registration(R"(^AX_REGISTER\((\w+))");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(AX_SOURCE_DIR) + "/" + folder)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      // The match refers into line, which the next getline overwrites, so the name is copied out
      // into a string here.
      if (std::regex_search(line, m, registration)) found.push_back({m[1], entry.path().string()});
    }
  }
  return found;
}

// A component class no init lists.
class Unlisted : public Component {
  AX_COMPONENT(Unlisted)
};

class ComponentLists : public ::testing::TestWithParam<const char*> {};

TEST_P(ComponentLists, ATemplateOfEveryRegisteredTypeLoads) {
  const std::vector<Registration> types = registeredInSources(GetParam());
  // Guards against an empty pass: with a wrong folder or a pattern that no longer matches, the
  // loop below would check nothing and succeed.
  ASSERT_GE(types.size(), 15u) << "the sources under " << GetParam() << " were read";
  World world;
  axtest::TempAssets assets;
  LogCapture logs;
  for (const Registration& r : types) {
    // A type missing from the registry is reported with its file before the template load, which
    // would fail with a less direct message.
    EXPECT_NE(Registry::find(r.type), nullptr) << r.type << " (" << r.file << ") is left out of its init's list";
    assets.write("Probe/" + r.type + ".json",
                 R"({"kind": "template", "root": {"name": "Probe", "components": [{"type": ")" + r.type + R"("}]}})");
    GameObject* t = AssetStore::loadTemplate("Probe/" + r.type);
    // Has to stop the test, since the next line searches the loaded object.
    ASSERT_NE(t, nullptr) << "a template of " << r.type << " does not load";
    EXPECT_NE(componentByType(t, r.type), nullptr) << r.type;
  }
  // The message is built only when the check fails, so front() is not reached on an empty list.
  EXPECT_TRUE(logs.texts(LogLevel::Warning).empty()) << logs.texts(LogLevel::Warning).front();
}

INSTANTIATE_TEST_SUITE_P(Sources, ComponentLists, ::testing::Values("engine", "game"));

TEST(ComponentLists, ASecondInitChangesNothingAndSaysNothing) {
  const std::vector<std::string> before = Registry::names();
  LogCapture logs;
  InitGame();
  initEngine();
  // PlayerMovement registers once more on its own, so a repeat is tried both through the inits and
  // directly.
  registerComponent<PlayerMovement>();
  EXPECT_EQ(Registry::names(), before);
  EXPECT_TRUE(logs.lines().empty()) << logs.lines().front().text;
  // A world made afterwards starts as any other.
  World world;
  EXPECT_TRUE(logs.texts(LogLevel::Error).empty());
}

TEST(ComponentLists, AnUnknownTypeInATemplateFailsWithItsOneWarning) {
  World world;
  axtest::TempAssets assets;
  LogCapture logs;
  assets.write("Probe/Unlisted.json",
               R"({"kind": "template", "root": {"name": "Probe", "components": [{"type": "NeverListed"}]}})");
  EXPECT_EQ(AssetStore::loadTemplate("Probe/Unlisted"), nullptr);
  // Stops the test on any other count, because the next check reads the first entry.
  ASSERT_EQ(logs.texts(LogLevel::Warning).size(), 1u);
  EXPECT_NE(logs.texts(LogLevel::Warning)[0].find("unknown component 'NeverListed'"), std::string::npos)
      << logs.texts(LogLevel::Warning)[0];
}

TEST(ComponentLists, CopyingAnUnlistedTypeIsAClearError) {
  World world;
  GameObject* original = world.createObject("Holder");
  original->addComponent<Unlisted>();
  LogCapture logs;
  // The copy itself must succeed and lose only the component: one unregistered class costs an
  // error in the log, not the whole object.
  GameObject* copy = world.instantiate(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getComponent<Unlisted>(), nullptr) << "it cannot be copied without its registration";
  ASSERT_EQ(logs.count(LogLevel::Error), 1u);
  EXPECT_TRUE(logs.contains(LogLevel::Error, "'Unlisted' on 'Holder' is used before it is registered"))
      << logs.texts(LogLevel::Error)[0];
}

}  // namespace
