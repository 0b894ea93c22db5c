/*
 * Checks how a player profile turns into JSON text and back, how out-of-range fields are put
 * right, and how the text is loaded from and saved to the preference store. The text and repair
 * tests work on records in memory, while the store tests open the process-wide store on a scratch
 * directory. Load joins the two halves: it parses the stored text and repairs the result, or keeps
 * an unreadable text aside, logs an error and returns a fresh profile. Log captures are created
 * just before the calls they judge, because the tests count messages exactly.
 */
#include "game/session/UserData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "engine/core/log.h"
#include "game/session/PrefStoreExt.h"
#include "tests/game/session/profile_fixture.h"

using ax::LogCapture;
using ax::LogLevel;

namespace {

// Pins the defaults, the field order and the spacing in one literal, so adding a field or changing
// a default must be matched here. The two lists are written even when empty.
const std::string kFreshText =
    R"({"sound":true,"vibrate":true,"BGM":true,"tutorial":true,"saveStar":[],"skinUnlock":[],)"
    R"("skinUsed":0,"totalSkin":0,"completedHouse":1,"latestFill":0.0,"savedWood":0,"randomHouse":0,)"
    R"("level":1,"money":100})";

// Every scalar except vibrate differs from its default, so a field that is lost on the way to text
// or back shows up as a mismatch. The lists stay empty; another test fills them.
UserData played() {
  UserData d;
  d.sound = false;
  d.vibrate = true;
  d.BGM = false;
  d.tutorial = false;
  d.skinUsed = 3;
  d.totalSkin = 2;
  d.completedHouse = 4;
  d.latestFill = 40.5f;
  d.savedWood = 75;
  d.randomHouse = 2;
  d.level = 17;
  d.money = 12345;
  return d;
}

// Finds the copies that Load sets aside: a UTC stamp of eight and six digits, then an optional
// "-1" style suffix for names that would collide. The whole name has to match, so other files in
// the directory are not counted. The result is in directory listing order, which callers should
// not rely on.
std::vector<std::string> unreadableFiles(const std::string& dir) {
  std::regex re(R"(profile-unreadable-\d{8}T\d{6}Z(-\d+)?\.json)");
  std::vector<std::string> out;
  for (auto& n : axtest::listDir(dir))
    if (std::regex_match(n, re)) out.push_back(n);
  return out;
}

}  // namespace

TEST(UserDataText, AFreshProfileIsWrittenExactly) { EXPECT_EQ(UserData{}.ToJson(), kFreshText); }

TEST(UserDataText, APlayedProfileIsWrittenExactly) {
  EXPECT_EQ(played().ToJson(),
            R"({"sound":false,"vibrate":true,"BGM":false,"tutorial":false,"saveStar":[],"skinUnlock":[],)"
            R"("skinUsed":3,"totalSkin":2,"completedHouse":4,"latestFill":40.5,"savedWood":75,"randomHouse":2,)"
            R"("level":17,"money":12345})");
}

TEST(UserDataText, FillIsWrittenWithTheFewestDigitsThatReadBack) {
  struct Case {
    float fill;
    const char* text;
  };
  // A whole number keeps its ".0", a third needs eight digits to read back to the same float, and
  // the last row is the largest finite float.
  const Case cases[] = {{0.1f, "0.1"},
                        {40.0f, "40.0"},
                        {-2.75f, "-2.75"},
                        {1.0f / 3.0f, "0.33333334"},
                        {123456.79f, "123456.79"},
                        {1e-7f, "1e-07"},
                        {3.4028235e38f, "3.4028235e+38"}};
  for (const Case& c : cases) {
    UserData d;
    d.latestFill = c.fill;
    std::string text = d.ToJson();
    SCOPED_TRACE(text);
    auto back = UserData::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->latestFill, c.fill) << "the number must read back to the same float";
    // 13 is the length of the quoted name and its colon: 10 letters, 2 quotes and 1 colon. Cutting
    // at the next comma works because latestFill is not the last field.
    std::string written = text.substr(text.find("\"latestFill\":") + 13);
    written = written.substr(0, written.find(','));
    EXPECT_EQ(written, c.text);
  }
  UserData broken;
  // JSON has no way to write NaN, so the field has to fall back to 0.0 and say so with a single
  // warning.
  broken.latestFill = std::numeric_limits<float>::quiet_NaN();
  LogCapture log;
  EXPECT_NE(broken.ToJson().find("\"latestFill\":0.0,"), std::string::npos) << "no null in the stored text";
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(UserDataText, RecordsSurviveARoundTrip) {
  UserData extremes;
  // The integer fields are tested at both ends of the 32-bit range, and the fill close to the
  // lowest finite float.
  extremes.money = std::numeric_limits<int32_t>::max();
  extremes.savedWood = std::numeric_limits<int32_t>::min();
  extremes.latestFill = -3.4e38f;
  UserData carried;  // lists read from a stored text are carried, not dropped
  carried.saveStar = {3, -1, 0};
  carried.skinUnlock = {true, false};
  for (const UserData& d : {UserData{}, played(), extremes, carried}) {
    std::string text = d.ToJson();
    SCOPED_TRACE(text);
    auto back = UserData::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    // Writing the parsed record again must give the identical text, so a load followed by a save
    // does not alter the stored profile.
    EXPECT_EQ(back->ToJson(), text);
  }
}

TEST(UserDataText, MissingFieldsTakeTheirDefaults) {
  UserData onlyMoney;
  onlyMoney.money = 5;
  UserData noLevel = played();
  noLevel.level = 1;
  std::string noLevelText = played().ToJson();
  // The pattern takes the trailing comma too, so the text stays valid JSON with the field simply
  // absent; level then falls back from 17 to 1.
  noLevelText = std::regex_replace(noLevelText, std::regex(R"("level":17,)"), "");
  struct Case {
    std::string text;
    UserData expected;
  };
  const Case cases[] = {{"{}", UserData{}},
                        {R"({"money":5})", onlyMoney},
                        {noLevelText, noLevel},
                        {R"({"unknown":1,"money":5})", onlyMoney}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    auto d = UserData::FromJson(c.text);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, c.expected);
    // Absent and unknown fields are normal, not damage, so neither may warn; only a field of the
    // wrong kind does.
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
  }
}

TEST(UserDataText, AFieldOfTheWrongKindTakesItsDefaultWithAWarning) {
  struct Case {
    const char* text;
    const char* field;
  };
  // Numbers must fit, not just be numbers: 4294967296 is 2^32 and would wrap to 0 in 32 bits,
  // -2147483649 is one below the lowest int32, and 1e39 is beyond the largest float. There is no
  // conversion between kinds, so 1 is not a boolean, and one bad element discards its whole list.
  const Case cases[] = {
      {R"({"money":"5","level":9})", "money"},
      {R"({"sound":1,"level":9})", "sound"},
      {R"({"level":1.5,"money":9})", "level"},
      {R"({"money":4294967296,"level":9})", "money"},
      {R"({"money":-2147483649,"level":9})", "money"},
      {R"({"latestFill":"x","level":9})", "latestFill"},
      {R"({"latestFill":1e39,"level":9})", "latestFill"},
      {R"({"saveStar":[1,"a"],"level":9})", "saveStar"},
      {R"({"skinUnlock":[true,0],"level":9})", "skinUnlock"},
      {R"({"BGM":null,"level":9})", "BGM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    auto d = UserData::FromJson(c.text);
    ASSERT_TRUE(d);
    UserData expected;
    // Each text pairs the bad field with a good one set to 9. The level row needs money as its
    // partner: {"level":1.5,"money":9} must give level 1 and money 9.
    if (std::string(c.field) == "level") expected.money = 9;
    else expected.level = 9;  // the other field of the text is still read
    EXPECT_EQ(*d, expected);
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, std::string("'") + c.field + "'"));
  }
}

TEST(UserDataText, TextThatIsNotAnObjectCannotBeParsed) {
  // Covers broken syntax, valid JSON whose top level is not an object, text after the closing
  // brace, a byte that is not valid UTF-8, and a trailing comma. An empty object, by contrast, is
  // a valid profile made of defaults.
  for (std::string text :
       {"garbage", "{", "[]", "null", "42", "\"text\"", R"({"level":2}x)", "{\"a\":\"\xff\"}", "{\"level\":2,}"}) {
    SCOPED_TRACE(text);
    std::string why;
    EXPECT_FALSE(UserData::FromJson(text, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(UserDataRepair, IndexFieldsOutsideTheirTablesAreResetAndTheSkinCountHeldToTheSkinsForSale) {
  struct Case {
    const char* field;
    int32_t stored;
    int32_t expected;
  };
  // The rows sit on both sides of each limit. skinUsed allows 0 to 5 and randomHouse 0 to 8, and
  // anything else becomes 0. completedHouse and level have only a lower limit, 0 and 1, and fall
  // back to 1. totalSkin is clamped instead of reset, so 6 becomes 5 and -1 becomes 0.
  const Case cases[] = {
      {"skinUsed", 5, 5},
      {"skinUsed", 6, 0},
      {"skinUsed", -1, 0},
      {"randomHouse", 7, 7},
      {"randomHouse", 8, 8},
      {"randomHouse", 9, 0},
      {"randomHouse", -1, 0},
      {"completedHouse", 0, 0},
      {"completedHouse", 9, 9},
      {"completedHouse", 500, 500},
      {"completedHouse", -1, 1},
      {"level", 1, 1},
      {"level", 21, 21},
      {"level", 0, 1},
      {"level", -7, 1},
      // The skins bought are held to the five for sale.
      {"totalSkin", 0, 0},
      {"totalSkin", 5, 5},
      {"totalSkin", 6, 5},
      {"totalSkin", 1 << 30, 5},
      {"totalSkin", -1, 0},
      {"totalSkin", INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    // The money in each text is there to show that a repair leaves the other fields as they were
    // read.
    std::string text = std::string("{\"money\":77,\"") + c.field + "\":" + std::to_string(c.stored) + "}";
    SCOPED_TRACE(text);
    auto d = UserData::FromJson(text);
    ASSERT_TRUE(d);
    LogCapture log;
    // Repair returns how many fields it changed and logs one warning for each, so a value already
    // in range gives 0 and no message.
    EXPECT_EQ(d->Repair(), c.stored == c.expected ? 0 : 1);
    EXPECT_EQ(log.count(LogLevel::Warning), c.stored == c.expected ? 0u : 1u);
    UserData expected;
    expected.money = 77;
    if (std::string(c.field) == "skinUsed") expected.skinUsed = c.expected;
    if (std::string(c.field) == "randomHouse") expected.randomHouse = c.expected;
    if (std::string(c.field) == "completedHouse") expected.completedHouse = c.expected;
    if (std::string(c.field) == "level") expected.level = c.expected;
    if (std::string(c.field) == "totalSkin") expected.totalSkin = c.expected;
    EXPECT_EQ(*d, expected);
  }
}

TEST(UserDataRepair, OddButHarmlessValuesAreLeftAlone) {
  UserData d;
  d.money = -50;
  d.savedWood = -1;
  d.latestFill = -3.5f;
  d.saveStar = {1};
  UserData before = d;
  LogCapture log;
  // None of these fields is used as an index limit by Repair, so negative amounts pass through
  // unchanged and uncounted.
  EXPECT_EQ(d.Repair(), 0);
  EXPECT_EQ(d, before);
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

using UserDataStore = ProfileTest;

TEST_F(UserDataStore, AFirstStartPlaysAFreshProfileAndWritesNothing) {
  LogCapture log;
  EXPECT_EQ(UserData::Load(), UserData{});
  // Load only reads: a first start must not create the key, which appears with the first save.
  EXPECT_FALSE(store().hasKey("_data"));
  store().setString("_data", "");
  EXPECT_EQ(UserData::Load(), UserData{});
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(UserDataStore, SaveWritesTheTextAndFlushesAtOnce) {
  played().Save();
  EXPECT_EQ(store().getString("_data"), played().ToJson());
  {
    ax::PrefStore other(dir.str());  // another reader of the file sees it without a restart
    EXPECT_EQ(other.getString("_data"), played().ToJson());
  }
  // Reopening the store makes the next Load read what is in the file, not what the earlier
  // instance held in memory.
  restart();
  EXPECT_EQ(UserData::Load(), played());
}

TEST_F(UserDataStore, LoadRepairsIndexFields) {
  store().setString("_data", R"({"skinUsed":9,"level":0,"money":300})");
  LogCapture log;
  UserData d = UserData::Load();
  EXPECT_EQ(d.skinUsed, 0);
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.money, 300);
  // One warning each for skinUsed 9 and level 0; the money of 300 needs none.
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST_F(UserDataStore, AnUnreadableTextIsKeptBesideTheStoreAndThePlayerStartsFresh) {
  // Cut off in the middle of a value, so the level of 12 is not rescued either: a text that does
  // not parse as a whole gives a completely fresh profile.
  const std::string bad = R"({"level":12,"money":)";
  store().setString("_data", bad);
  store().setInt("SaveSkinBought3", 1);
  LogCapture log;
  EXPECT_EQ(UserData::Load(), UserData{});
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  auto kept = unreadableFiles(dir.str());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(axtest::readText(dir / kept[0]), bad);
  EXPECT_TRUE(log.contains(LogLevel::Error, kept[0]));
  // Nothing else is touched by the load.
  EXPECT_EQ(store().getString("_data"), bad);
  EXPECT_EQ(store().getInt("SaveSkinBought3"), 1);

  // A second unreadable load in the same second keeps both texts.
  store().setString("_data", "second");
  // Within one second the time stamp in the file name is the same, so the second copy needs a
  // suffix or it would overwrite the first.
  UserData::Load();
  kept = unreadableFiles(dir.str());
  ASSERT_EQ(kept.size(), 2u);
  // Compared as a set because the order of the two file names says nothing about which text was
  // kept first.
  std::set<std::string> texts{axtest::readText(dir / kept[0]), axtest::readText(dir / kept[1])};
  EXPECT_EQ(texts, (std::set<std::string>{bad, "second"}));
}

TEST_F(UserDataStore, WithoutAFileTheUnreadableTextGoesToTheLog) {
  // After closing, the main store still takes and returns values but has no directory for a side
  // file, so the error message itself must carry the text.
  ax::PrefStore::closeMain();  // in memory from here on
  store().setString("_data", "not json");
  LogCapture log;
  EXPECT_EQ(UserData::Load(), UserData{});
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Error, "not json"));
}

TEST_F(UserDataStore, ANumberUnderTheProfileKeyIsReported) {
  store().setInt("_data", 5);
  LogCapture log;
  EXPECT_EQ(UserData::Load(), UserData{});
  // A value of the wrong type under the key counts as a damaged profile, not as a missing one,
  // which would have been silent.
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

TEST_F(UserDataStore, DeepNestingIsUnreadableTextNotACrash) {
  // 100000 open brackets would exhaust the stack of a parser that recurses without a limit. The
  // three texts put the nesting at the top level, under a number field and under a list field, and
  // each must be refused with a reason that names the depth.
  const std::string deep(100000, '[');
  for (std::string text :
       {deep + std::string(100000, ']'), R"({"money":5,"level":)" + deep, R"({"saveStar":)" + deep}) {
    std::string why;
    EXPECT_FALSE(UserData::FromJson(text, &why));
    EXPECT_NE(why.find("nested deeper"), std::string::npos) << why;
    store().setString("_data", text);
    LogCapture log;
    EXPECT_EQ(UserData::Load(), UserData{});
    ASSERT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "nested deeper"));
  }
  EXPECT_EQ(unreadableFiles(dir.str()).size(), 3u) << "each text is kept aside";
}

// Rows that are not the profile text are kept aside like an unreadable text, before the first
// save replaces them.
TEST_F(UserDataStore, AProfileRowOfAnotherKindIsKeptAside) {
  // sql holds the type and value columns of the row, and kept the bytes expected in the side file.
  // The blob row passes an explicit length of 13, 11 for the JSON text plus a zero byte and 0xFF,
  // because a plain literal would end at the zero.
  struct Case {
    const char* name;
    const char* sql;  // the row under "_data"
    std::string kept;
  } cases[] = {
      {"Blob", "'string', x'7B226C6576656C223A397D00FF'", std::string("{\"level\":9}\0\xff", 13)},
      {"UnknownType", "'json', '{\"level\":9}'", R"({"level":9})"},
      {"TextUnderTheIntegerType", "'int', 'nine'", "nine"},
      {"Integer", "'int', 7", "7"},
      {"Float", "'float', 2.5", "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The store has to let go of its database before the directory is deleted and a new file is
    // built in its place.
    ax::PrefStore::closeMain();
    std::filesystem::remove_all(dir.str());
    std::filesystem::create_directories(dir.str());
    // The table is built through the sqlite3 shell because the rows pair a type name with a value
    // that does not belong to it, such as 'int' with 'nine'.
    axtest::sqliteShell(dir / "prefs.sqlite",
                        std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, "
                                    "value); INSERT INTO prefs VALUES('_data', ") +
                            c.sql + ");");
    {
      // Swallows whatever opening such a database logs, so that the count of one error below
      // belongs to Load alone.
      ax::LogCapture quiet;
      ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
    }
    LogCapture log;
    EXPECT_EQ(UserData::Load(), UserData{});
    ASSERT_EQ(log.count(LogLevel::Error), 1u);
    auto kept = unreadableFiles(dir.str());
    ASSERT_EQ(kept.size(), 1u);
    // String equality compares length and every byte, so the zero and the 0xFF at the end of the
    // blob must have survived too.
    EXPECT_TRUE(axtest::readText(dir / kept[0]) == c.kept);
    EXPECT_TRUE(log.contains(LogLevel::Error, kept[0]));
    // The first save replaces the row; the copy stays.
    UserData{}.Save();
    // Reopening proves that the replaced row is in the file, and that starting again does not
    // remove the copy set aside.
    restart();
    EXPECT_EQ(store().getString("_data"), UserData{}.ToJson());
    EXPECT_TRUE(axtest::readText(dir / kept[0]) == c.kept);
  }
}
