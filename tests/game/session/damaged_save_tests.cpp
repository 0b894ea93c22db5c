// Saves damaged in every way a player's disk or a hostile tester can damage them: the session
// starts, keeps the damaged value aside where it cannot be read, and plays on, saving again.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <regex>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIShop.h"
#include "tests/game/session/session_fixture.h"

namespace {

std::string nestedArrays(size_t n) { return std::string(n, '[') + std::string(n, ']'); }

std::vector<std::string> keptAside(const std::string& dir,
                                   const std::string& pattern = R"(profile-unreadable-\d{8}T\d{6}Z(-\d+)?\.json)") {
  std::regex re(pattern);
  std::vector<std::string> out;
  for (auto& n : axtest::listDir(dir))
    if (std::regex_match(n, re)) out.push_back(n);
  return out;
}

struct DamagedSave {
  const char* name;
  std::string type;                            // the row's declared type
  std::string value;                           // an SQL literal
  std::string kept;                            // the bytes kept aside; empty when the row is readable
  std::function<void(const UserData&)> check;  // the profile the session plays with
  std::string owed = "";                       // a payout owed stored with it, an SQL literal
  std::string owedType = "int";                // its declared type
  std::string owedKept = "";                   // the bytes of it kept aside; empty when it is credited
};

// Test listings show a case by its name, not its bytes.
void PrintTo(const DamagedSave& c, std::ostream* os) { *os << c.name; }

// A string literal for SQL: the bytes in hexadecimal, cast to text.
std::string textLiteral(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string lit = "CAST(x'";
  for (unsigned char c : bytes) {
    lit += hex[c >> 4];
    lit += hex[c & 15];
  }
  return lit + "' AS TEXT)";
}

std::string blobLiteral(const std::string& bytes) {
  std::string t = textLiteral(bytes);
  return t.substr(5, t.size() - 5 - 9);  // x'...'
}

const UserData kFresh;

std::vector<DamagedSave> cases() {
  const std::string profile = R"({"level":7,"money":900,"savedWood":30})";
  const std::string huge(8u << 20, 'x');
  auto fresh = [](const UserData& d) { EXPECT_EQ(d, kFresh); };
  return {
      {"NestedArrays", "string", textLiteral(nestedArrays(100000)), nestedArrays(100000), fresh},
      {"NestedInAField", "string", textLiteral(R"({"money":900,"level":)" + nestedArrays(100000) + "}"),
       R"({"money":900,"level":)" + nestedArrays(100000) + "}", fresh},
      {"Blob", "string", blobLiteral(profile), profile, fresh},
      {"AnotherType", "int", "12", "12", fresh},
      {"AnUnknownType", "json", textLiteral(profile), profile, fresh},
      {"HugeText", "string", textLiteral(huge), huge, fresh},
      // Readable, with numbers no field can hold: those fields take their defaults.
      {"HugeNumbers", "string",
       textLiteral(R"({"money":1e300,"level":99999999999999999999,"savedWood":-1e30,"completedHouse":3})"), "",
       [](const UserData& d) {
         EXPECT_EQ(d.money, 100);
         EXPECT_EQ(d.level, 1);
         EXPECT_EQ(d.savedWood, 0);
         EXPECT_EQ(d.completedHouse, 3);
       }},
      // Beyond what a double holds the reader gives up on the whole text.
      {"NumberBeyondADouble", "string", textLiteral(R"({"money":1e400})"), R"({"money":1e400})", fresh},
      // Counters at the top of their range stay there: nothing wraps around to a negative count.
      {"CountersAtTheTop", "string",
       textLiteral(R"({"money":2147483647,"savedWood":2147483647,"completedHouse":2147483647,"level":20})"), "",
       [](const UserData& d) {
         EXPECT_EQ(d.money, INT_MAX) << "the owed payout is credited without wrapping";
         EXPECT_EQ(d.savedWood, INT_MAX);
         EXPECT_EQ(d.completedHouse, INT_MAX);
         EXPECT_EQ(d.level, 20);
       },
       "2147483647"},
      // Skin counts outside 0 to 5: a negative one made each purchase pay the player, one near
      // 2^30 overflowed the price.
      {"SkinCountBelowZero", "string", textLiteral(R"({"totalSkin":-3,"money":9000})"), "",
       [](const UserData& d) {
         EXPECT_EQ(d.totalSkin, 0);
         EXPECT_EQ(UIShop::Price(d.totalSkin), 4000);
         EXPECT_EQ(d.money, 9000);
       }},
      {"SkinCountNearTwoToTheThirty", "string", textLiteral(R"({"totalSkin":1073741824,"money":9000})"), "",
       [](const UserData& d) {
         EXPECT_EQ(d.totalSkin, 5) << "sold out";
         EXPECT_EQ(UIShop::Price(d.totalSkin), 14000);
       }},
      // Coins owed stored as anything but a 32-bit integer: none are credited, the value is kept.
      {"PayoutOwedAsText", "string", textLiteral(R"({"money":900})"), "",
       [](const UserData& d) { EXPECT_EQ(d.money, 900); }, "'1413'", "string", "1413"},
      {"PayoutOwedAsAFloat", "string", textLiteral(R"({"money":900})"), "",
       [](const UserData& d) { EXPECT_EQ(d.money, 900); }, "1413.5", "float", "1413.5"},
      {"PayoutOwedBeyond32Bits", "string", textLiteral(R"({"money":900})"), "",
       [](const UserData& d) { EXPECT_EQ(d.money, 900); }, "5000000000", "int", "5000000000"},
      {"PayoutOwedAsTextUnderTheIntegerType", "string", textLiteral(R"({"money":900})"), "",
       [](const UserData& d) { EXPECT_EQ(d.money, 900); }, "'many'", "int", "many"},
      // A readable amount is credited, as ever.
      {"PayoutOwed", "string", textLiteral(R"({"money":900})"), "",
       [](const UserData& d) { EXPECT_EQ(d.money, 900 + 1413); }, "1413"},
  };
}

class DamagedSaveTest : public SessionTest, public ::testing::WithParamInterface<DamagedSave> {};

TEST_P(DamagedSaveTest, TheSessionStartsKeepsTheDamagedValueAsideAndPlaysOn) {
  const DamagedSave& c = GetParam();
  ax::PrefStore::closeMain();
  std::filesystem::remove(dir / "prefs.sqlite");
  std::string sql =
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
      "INSERT INTO prefs VALUES('_data', '" +
      c.type + "', " + c.value + ");";
  if (!c.owed.empty())
    sql += "INSERT INTO prefs VALUES('" + PrefStoreExt::PAYOUT_KEY + "', '" + c.owedType + "', " + c.owed + ");";
  // Through a file: the values are larger than a command line may be.
  axtest::TempDir scratch;
  axtest::writeFile(scratch / "make.sql", sql);
  ASSERT_EQ(axtest::sqliteShell(dir / "prefs.sqlite", ".read " + scratch / "make.sql"), "");
  {
    ax::LogCapture log;
    ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
    boot();
    EXPECT_EQ(log.count(ax::LogLevel::Error), (c.kept.empty() ? 0u : 1u) + (c.owedKept.empty() ? 0u : 1u));
  }
  auto owedKept = keptAside(dir.str(), R"(PendingPayout-unreadable-\d{8}T\d{6}Z(-\d+)?\.txt)");
  if (c.owedKept.empty()) {
    EXPECT_TRUE(owedKept.empty());
  } else {
    ASSERT_EQ(owedKept.size(), 1u);
    EXPECT_EQ(axtest::readText(dir / owedKept[0]), c.owedKept);
    EXPECT_EQ(gm->PayoutOwed(), 0);
  }
  auto kept = keptAside(dir.str());
  if (c.kept.empty()) {
    EXPECT_TRUE(kept.empty());
  } else {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(axtest::readText(dir / kept[0]) == c.kept) << "the damaged value is kept as it was";
  }
  c.check(gm->Profile());

  // Plays on: a won run (with a house when the wood allows) is saved, and counts go on or stay
  // at the top.
  const UserData before = gm->Profile();
  const bool build = gm->BuildsHouseWith(25);
  gm->FinishAtLine(25);  // the runner at the finish line with 25 units
  world.runFor(9);
  for (int k = 0; k < 6; ++k) gm->CreditPayout(gm->TempMoney() / 6 + (k == 5 ? gm->TempMoney() % 6 : 0));
  // Wood that fills the bar stored a house with the win; the progress screen's full bar shows it.
  const int wood = ax::addSaturated(before.savedWood, 25);
  const int ahead = gm->HouseAhead();
  EXPECT_EQ(ahead >= 0, wood >= gm->woodNeeded);
  if (ahead >= 0) gm->CollectHouse(ahead);
  UserData disk = onDisk();
  EXPECT_EQ(disk, gm->Profile());
  EXPECT_EQ(disk.level, before.level + 1);
  EXPECT_EQ(disk.savedWood, ahead >= 0 ? wood - gm->woodNeeded : wood);
  EXPECT_EQ(disk.completedHouse, build ? ax::addSaturated(before.completedHouse, 1) : before.completedHouse);
  EXPECT_EQ(disk.money, ax::addSaturated(before.money, gm->TempMoney()));
  EXPECT_GE(disk.money, before.money);
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), "");
  if (!kept.empty()) {
    EXPECT_TRUE(axtest::readText(dir / kept[0]) == c.kept) << "the copy outlives the save";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSaveTest, ::testing::ValuesIn(cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
