// The ad card draws what it is given: the texts, the atlas's pictures (or their plain colours
// where the atlas lacks them) and the colours of whatever content the game sets; with none it
// is the network's bare frame. Headless, on the game's real interface atlas.
#include "engine/ui/ad_card.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "tests/support/real_assets.h"

namespace ax {
namespace {

class AdCardTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::feedScreenSize({540, 960}); }
  // The content the test main set (the game's) is put back for the tests after this one.
  void TearDown() override { AdCard::setContent(kept); }

  GameObject* part(const std::string& path) {
    std::string why;
    GameObject* go = ScriptRunner::resolve(world, path, why);
    EXPECT_NE(go, nullptr) << path << ": " << why;
    return go;
  }
  std::string text(const std::string& path) {
    GameObject* go = part(path);
    Label* l = go ? go->getComponent<Label>() : nullptr;
    return l ? l->text : "<no label at " + path + ">";
  }
  ImageView* image(const std::string& path) {
    GameObject* go = part(path);
    return go ? go->getComponent<ImageView>() : nullptr;
  }

  AdCardContent kept = AdCard::content();
  World world;
  axtest::RealAssets assets;
  AdCard card;
};

TEST_F(AdCardTest, ItShowsTheGivenTextsPicturesAndColoursAndPlainColoursForPicturesTheAtlasLacks) {
  AdCardContent c;
  c.atlas = "Textures/UI/";
  c.title = "LUMBER LANE";
  c.tagline = "Saw logs. Stack planks!";
  c.rating = "4.2  FREE";
  c.action = "TRY IT";
  c.landmark = {"coin", Color::hex(0xFF0000)};
  c.hero = {"no_such_picture", Color::hex(0x00FF00)};
  c.rounded = "round";
  c.accent = Color::hex(0x3366CC);
  c.titleOutline = Color::hex(0x112233);
  AdCard::setContent(c);
  LogCapture log;
  card.build(
      AdCardView::Kind::RewardedVideo, [] {}, [] {});

  EXPECT_EQ(text("Ad/Title"), "LUMBER LANE");
  EXPECT_EQ(part("Ad/Title")->getComponent<Label>()->effectColor, Color::hex(0x112233));
  EXPECT_EQ(text("Ad/Tagline"), "Saw logs. Stack planks!");
  EXPECT_EQ(text("Ad/Rating/Score"), "4.2  FREE");
  EXPECT_EQ(text("Ad/Action/Caption"), "TRY IT");
  EXPECT_EQ(image("Ad/Landmark")->sprite.name(), "coin");
  EXPECT_EQ(image("Ad/Landmark")->color, Color::white()) << "a picture in its own colours";
  EXPECT_FALSE(image("Ad/Hero")->sprite);
  EXPECT_EQ(image("Ad/Hero")->color, Color::hex(0x00FF00)) << "the plain colour of a picture the atlas lacks";
  EXPECT_EQ(image("Ad/Marker")->sprite.name(), "round");
  EXPECT_EQ(image("Ad/Marker")->color, Color::hex(0x3366CC));
  EXPECT_EQ(image("Ad/Progress/Fill")->color, Color::hex(0x3366CC));
  EXPECT_EQ(log.count(LogLevel::Warning), 1u) << "one line for the missing pictures";
  EXPECT_TRUE(log.contains(LogLevel::Warning, "without its pictures"));
}

TEST_F(AdCardTest, WithoutContentItIsTheNetworksBareFrameAndSaysNothing) {
  AdCard::setContent({});
  LogCapture log;
  card.build(
      AdCardView::Kind::Interstitial, [] {}, [] {});

  EXPECT_EQ(text("Ad/Title"), "");
  EXPECT_EQ(text("Ad/Marker/Text"), "Ad") << "the network's own marker";
  EXPECT_FALSE(image("Ad/Landmark")->sprite);
  EXPECT_FALSE(image("Ad/Back")->sprite);
  EXPECT_NE(part("Ad/Close"), nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning), 0u) << "nothing was asked for, so nothing is missing";
}

}  // namespace
}  // namespace ax
