#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "engine/core/log.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/platform_needs.h"

using ax::LogCapture;
using ax::LogLevel;
using ax::PrefStore;
using axtest::TempDir;

namespace {

// Returns the names in dir that match the whole pattern, in listDir's order. Because regex_match
// covers the full name, a moved "-wal" companion does not match kCorruptName and is not counted as
// another bad file.
std::vector<std::string> matching(const std::string& dir, const std::string& pattern) {
  std::regex re(pattern);
  std::vector<std::string> out;
  for (auto& n : axtest::listDir(dir))
    if (std::regex_match(n, re)) out.push_back(n);
  return out;
}

// The stamp has a resolution of one second; the optional number at the end tells apart files moved
// within the same second.
const std::string kCorruptName = R"(prefs\.sqlite\.corrupt-\d{8}T\d{6}Z(-\d+)?)";

}  // namespace

TEST(PrefStore, EachKindReadsBackAndOtherKindsYieldTheDefault) {
  PrefStore s;  // in memory: the read rules do not depend on the file
  s.setInt("i", 42);
  s.setFloat("f", 2.5f);
  s.setString("s", "text");

  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    std::string asString;
  };
  // Each key is read as all three kinds, and no conversion takes place: the int 42 read as a float
  // gives the default -1, not 42.
  const Case cases[] = {
      {"i", 42, -1.0f, "dflt"},
      {"f", -1, 2.5f, "dflt"},
      {"s", -1, -1.0f, "text"},
      {"missing", -1, -1.0f, "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getInt(c.key, -1), c.asInt);
    EXPECT_EQ(s.getFloat(c.key, -1.0f), c.asFloat);
    EXPECT_EQ(s.getString(c.key, "dflt"), c.asString);
    EXPECT_EQ(s.hasKey(c.key), std::string(c.key) != "missing");
  }

  // A later write of another kind replaces the value and its kind.
  s.setString("i", "now a string");
  // The int 42 is gone, since a key holds one value of one kind at a time.
  EXPECT_EQ(s.getInt("i", -1), -1);
  EXPECT_EQ(s.getString("i"), "now a string");
}

TEST(PrefStore, ValuesSurviveFlushAndReopen) {
  TempDir dir;
  // The length is given because construction from a plain char pointer would stop at the zero byte
  // and leave just "a".
  const std::string nul("a\0b", 3);
  // Serves as both key and value. Pasted into a statement, its quote would end the literal and the
  // rest would run as SQL, so it must come back as plain text.
  const std::string injection = "x'); DROP TABLE prefs; --";
  {
    PrefStore s(dir.str());
    ASSERT_TRUE(s.isPersistent());
    EXPECT_EQ(s.path(), dir / "prefs.sqlite");
    EXPECT_EQ(s.directory(), dir.str());
    s.setInt("min", INT_MIN);
    s.setInt("max", INT_MAX);
    s.setInt("zero", 0);
    s.setFloat("tenth", 0.1f);
    s.setFloat("big", -3.4e38f);
    // Rounds to the smallest positive float, which any loss of precision on the way to the file
    // would turn into zero or another value.
    s.setFloat("denormal", 1e-45f);
    s.setString("empty", "");
    s.setString("nul", nul);
    s.setString("utf8", "Caf\xc3\xa9 \xf0\x9f\xaa\x93");
    s.setString(injection, injection);
    s.setInt("", 7);
    EXPECT_TRUE(s.flush());
    s.close();
    EXPECT_FALSE(s.isPersistent());
  }
  PrefStore r(dir.str());
  ASSERT_TRUE(r.isPersistent());
  // The defaults differ from the stored values, so a key that was lost cannot pass by returning
  // its default.
  EXPECT_EQ(r.getInt("min", 1), INT_MIN);
  EXPECT_EQ(r.getInt("max", 1), INT_MAX);
  EXPECT_EQ(r.getInt("zero", 1), 0);
  EXPECT_EQ(r.getFloat("tenth"), 0.1f);
  EXPECT_EQ(r.getFloat("big"), -3.4e38f);
  EXPECT_EQ(r.getFloat("denormal"), 1e-45f);
  EXPECT_TRUE(r.hasKey("empty"));
  EXPECT_EQ(r.getString("empty", "dflt"), "");
  EXPECT_EQ(r.getString("nul"), nul);
  EXPECT_EQ(r.getString("utf8"), "Caf\xc3\xa9 \xf0\x9f\xaa\x93");
  EXPECT_EQ(r.getString(injection), injection);
  EXPECT_EQ(r.getInt("", 0), 7);
  EXPECT_TRUE(r.integrityCheck());
}

TEST(PrefStore, WritesReachTheFileOnlyAtAFlush) {
  TempDir dir;
  PrefStore writer(dir.str());
  writer.setInt("coins", 5);
  {
    // Opened while the writer is still alive, this store knows only what the file holds.
    PrefStore reader(dir.str());
    EXPECT_FALSE(reader.hasKey("coins")) << "an unflushed write is already on disk";
  }
  ASSERT_TRUE(writer.flush());
  {
    PrefStore reader(dir.str());
    EXPECT_EQ(reader.getInt("coins"), 5);
  }
  // A second flush with nothing new is harmless.
  EXPECT_TRUE(writer.flush());
}

TEST(PrefStore, CloseAndDestructionFlushButLaterWritesStayInMemory) {
  TempDir dir;
  {
    PrefStore s(dir.str());
    s.setInt("atExit", 1);
  }  // destroyed without an explicit flush
  PrefStore s(dir.str());
  EXPECT_EQ(s.getInt("atExit"), 1);
  s.setInt("beforeClose", 2);
  s.close();
  EXPECT_FALSE(s.isPersistent());
  // An empty path marks a store without a file behind it.
  EXPECT_EQ(s.path(), "");
  EXPECT_EQ(s.getInt("beforeClose"), 2) << "values stay readable after close";
  s.setInt("afterClose", 3);
  // After close there is nowhere to write, yet flush still reports success. The reopened store
  // below shows that afterClose never reached the file.
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(s.getInt("afterClose"), 3);

  PrefStore r(dir.str());
  EXPECT_EQ(r.getInt("beforeClose"), 2);
  EXPECT_FALSE(r.hasKey("afterClose"));
}

TEST(PrefStore, DeletesArePersistedAtTheFlush) {
  TempDir dir;
  {
    PrefStore s(dir.str());
    for (const char* k : {"a", "b", "c"}) s.setInt(k, 1);
    ASSERT_TRUE(s.flush());
    s.deleteKey("b");
    s.setInt("new", 1);
    s.deleteKey("new");  // set and deleted before any flush
    EXPECT_FALSE(s.hasKey("b"));
    ASSERT_TRUE(s.flush());
  }
  {
    PrefStore s(dir.str());
    EXPECT_TRUE(s.hasKey("a"));
    EXPECT_FALSE(s.hasKey("b"));
    EXPECT_FALSE(s.hasKey("new"));
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("a"));
    // The flush has to clear the old rows before it writes this one, or the new row would go with
    // them.
    s.setString("after", "x");  // a write after deleteAll survives it
    ASSERT_TRUE(s.flush());
  }
  PrefStore s(dir.str());
  EXPECT_FALSE(s.hasKey("a"));
  // "c" was never deleted by name, so its absence proves that deleteAll itself reached the file.
  EXPECT_FALSE(s.hasKey("c"));
  EXPECT_EQ(s.getString("after"), "x");
}

TEST(PrefStore, TheFileReadsPlainlyInTheSqliteShell) {
  TempDir dir;
  {
    PrefStore s(dir.str());
    s.setInt("SaveSkinBought0", 1);
    s.setFloat("volume", 0.75f);
    s.setString("_data", "{\"level\":3}");
  }
  std::string db = dir / "prefs.sqlite";
  // No flush was called above; the rows are there because the destructor saved them. Keys sort by
  // byte value, so 'S' (83) comes before '_' (95) and 'v' (118), and 0.75 is exact in binary, so
  // it prints without rounding digits.
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT key, type, typeof(value), value FROM prefs ORDER BY key;"),
            "SaveSkinBought0|int|integer|1\n"
            "_data|string|text|{\"level\":3}\n"
            "volume|float|real|0.75\n");
  EXPECT_EQ(axtest::sqliteShell(db, ".schema"),
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);\n");
  // WAL mode is recorded in the database file, so a new connection from the shell reports it too.
  EXPECT_EQ(axtest::sqliteShell(db, "PRAGMA journal_mode;"), "wal\n");
  // A clean close leaves one plain file, no log beside it.
  EXPECT_EQ(axtest::listDir(dir.str()), std::vector<std::string>{"prefs.sqlite"});
}

TEST(PrefStore, RefusesNonFiniteFloats) {
  PrefStore s;
  s.setFloat("fill", 4.0f);
  LogCapture log;
  s.setFloat("fill", std::numeric_limits<float>::quiet_NaN());
  s.setFloat("fill", std::numeric_limits<float>::infinity());
  // Both writes are dropped whole, with one warning each, and the earlier value stays.
  EXPECT_EQ(s.getFloat("fill"), 4.0f);
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

// One way for prefs.sqlite to be unusable as a store. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores; make fills the directory before the store
// opens.
struct BadFile {
  const char* name;
  std::function<void(const TempDir&)> make;
  std::vector<std::string> companions;  // files beside prefs.sqlite that must move with it
};

// Test listings show a case by its name.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class PrefStoreBadFile : public ::testing::TestWithParam<BadFile> {};

// Takes a copy of the bad bytes, opens a store over them, and finds the same bytes under the
// corrupt name with an empty, working store in their place. A second open then shows that the
// replacement is accepted: no new error and no second file moved.
TEST_P(PrefStoreBadFile, IsMovedAsideUntouchedAndAFreshStoreTakesItsPlace) {
  TempDir dir;
  const std::string db = dir / "prefs.sqlite";
  GetParam().make(dir);
  // Read before the store opens, because afterwards this name belongs to the fresh store.
  const std::string original = axtest::readText(db);
  std::map<std::string, std::string> companions;
  for (auto& c : GetParam().companions) companions[c] = axtest::readText(db + c);

  LogCapture log;
  PrefStore s(dir.str());
  EXPECT_TRUE(s.isPersistent());
  EXPECT_EQ(s.path(), db);
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Error, "moved aside")) << log.texts(LogLevel::Error)[0];
  EXPECT_TRUE(log.contains(LogLevel::Error, "a fresh store takes its place"));
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);

  auto moved = matching(dir.str(), kCorruptName);
  ASSERT_EQ(moved.size(), 1u) << "files: " << ::testing::PrintToString(axtest::listDir(dir.str()));
  // Comparing inside EXPECT_TRUE keeps kilobytes of binary data out of a failure message.
  EXPECT_TRUE(axtest::readText(dir / moved[0]) == original) << "the bad file was changed";
  for (auto& [suffix, bytes] : companions) {
    EXPECT_TRUE(axtest::readText(dir / (moved[0] + suffix)) == bytes) << suffix << " was changed";
    // Whatever sits under the live name now is the fresh store's own.
    EXPECT_FALSE(axtest::fileExists(db + suffix) && axtest::readText(db + suffix) == bytes)
        << suffix << " left under the live name";
  }
  // A single table named prefs shows that nothing of a foreign database, such as its scores table,
  // was carried over.
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT name FROM sqlite_schema WHERE type = 'table';"), "prefs\n");

  // The session goes on in the fresh store, without further complaints, and what it earns is kept.
  EXPECT_FALSE(s.hasKey("coins"));
  s.setInt("coins", 10);
  EXPECT_TRUE(s.flush());
  s.close();
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);

  PrefStore next(dir.str());
  EXPECT_TRUE(next.isPersistent());
  EXPECT_EQ(next.getInt("coins"), 10);
  next.close();
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_EQ(matching(dir.str(), kCorruptName), moved);
  EXPECT_TRUE(axtest::readText(dir / moved[0]) == original);
}

void makeText(const TempDir& d) { axtest::writeFile(d / "prefs.sqlite", "coins=100\nlevel=4\n"); }

void makeRandom(const TempDir& d) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string bytes(16384, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  axtest::writeFile(d / "prefs.sqlite", bytes);
}

void makeBadHeader(const TempDir& d) {
  // The 16 bytes are the 15 visible characters and the closing zero, which is how every SQLite
  // file begins. With 4080 more the file is 4096 bytes long, and a check of the opening bytes
  // alone would accept it.
  std::string bytes("SQLite format 3\0", 16);
  bytes += std::string(4080, '\x7f');
  axtest::writeFile(d / "prefs.sqlite", bytes);
}

// A sound SQLite database without a prefs table, so being able to open it is not enough.
void makeForeign(const TempDir& d) {
  axtest::sqliteShell(d / "prefs.sqlite",
                      "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
}

// The table has the right name but the columns name and val instead of key, type and value, so
// looking for the table name alone would not catch it.
void makeOtherShape(const TempDir& d) {
  axtest::sqliteShell(d / "prefs.sqlite",
                      "CREATE TABLE prefs(name TEXT PRIMARY KEY, val INTEGER); INSERT INTO prefs VALUES('a', 1);");
}

// Here the table has the right shape, but the trigger would empty it after each insert, so saved
// values would vanish. The check must look beyond the table.
void makeTrigger(const TempDir& d) {
  axtest::sqliteShell(d / "prefs.sqlite",
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                      "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
}

void makeTextWithLogs(const TempDir& d) {
  makeText(d);
  // SQLite pairs files by name, so a log left behind would be taken for the fresh store's own.
  // Both companions have to move with the database.
  axtest::writeFile(d / "prefs.sqlite-wal", "not a log either");
  axtest::writeFile(d / "prefs.sqlite-shm", std::string(64, '\1'));
}

// A foreign database caught with its write-ahead log still holding the data, as a crash leaves it:
// the sqlite3 shell that wrote it copies its files while it is still running.
void makeForeignWithLog(const TempDir& d) {
  TempDir live;
  const std::string src = live / "other.db";
  const std::string script =
      "PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
      "INSERT INTO scores VALUES('a', 1);\n.system cp " +
      axtest::shellQuote(src) + " " + axtest::shellQuote(d / "prefs.sqlite") + " && cp " +
      axtest::shellQuote(src + "-wal") + " " + axtest::shellQuote(d / "prefs.sqlite-wal") + "\n";
  ASSERT_EQ(axtest::runShell("printf '%s' " + axtest::shellQuote(script) + " | sqlite3 " + axtest::shellQuote(src) +
                             " >/dev/null 2>&1"),
            0);
  ASSERT_GT(axtest::readText(d / "prefs.sqlite-wal").size(), 0u);
}

// A real store whose table page has been overwritten.
void makeDamaged(const TempDir& d) {
  {
    // The destructor flushes and closes, so all rows are in the one file when it is read below.
    PrefStore s(d.str());
    for (int i = 0; i < 50; ++i) s.setString("key" + std::to_string(i), std::string(60, 'v'));
  }
  std::string bytes = axtest::readText(d / "prefs.sqlite");
  ASSERT_GE(bytes.size(), 8192u);
  // With 4096-byte pages this overwrites the second page only. The first page keeps its header and
  // schema, so the file still looks like a store until the table is read. The cast keeps the low
  // byte: 0, 31, 62 and so on.
  for (size_t i = 4096; i < 8192; ++i) bytes[i] = static_cast<char>(i * 31);
  axtest::writeFile(d / "prefs.sqlite", bytes);
}

// A store whose prefs table is declared otherwise than the game declares it, holding what a
// played store holds. The names are right; the declared types or constraints are not, and they
// change what SQLite does with the game's writes (a value column declared TEXT stores every
// integer as text, which the next start cannot read as an integer).
std::function<void(const TempDir&)> declaredAs(const std::string& table) {
  return [table](const TempDir& d) {
    axtest::sqliteShell(d / "prefs.sqlite", table +
                                                ";INSERT INTO prefs VALUES('_data', 'string', '{\"money\":4000}'),"
                                                "('SaveSkinBought3', 'int', 1);");
  };
}

// A played store, closed cleanly (everything in the main file).
void makePlayedStore(const TempDir& d) {
  PrefStore s(d.str());
  s.setString("_data", R"({"level":2,"money":571})");
  for (int i = 0; i < 6; ++i) s.setInt("SaveSkinBought" + std::to_string(i), i == 0);
}

// A played store whose header says its schema is in a format no SQLite knows (bytes 44 to 47).
void makeUnknownSchemaFormat(const TempDir& d) {
  makePlayedStore(d);
  std::string bytes = axtest::readText(d / "prefs.sqlite");
  for (size_t i = 44; i < 48; ++i) bytes[i] = '\x7f';
  axtest::writeFile(d / "prefs.sqlite", bytes);
}

// A played store whose key index has lost its entries and which was then written by a program
// that trusted the index: a key now has two rows, and no index can be built over them again.
void makeDuplicatedKey(const TempDir& d) {
  makePlayedStore(d);
  axtest::emptyTheKeyIndex(d / "prefs.sqlite");
  axtest::sqliteShell(d / "prefs.sqlite", "INSERT INTO prefs VALUES('_data', 'string', '{\"level\":1}');");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefStoreBadFile,
    ::testing::Values(
        BadFile{"TextFile", makeText, {}}, BadFile{"RandomBytes", makeRandom, {}},
        BadFile{"BrokenHeader", makeBadHeader, {}}, BadFile{"ForeignDatabase", makeForeign, {}},
        BadFile{"PrefsTableOfAnotherShape", makeOtherShape, {}}, BadFile{"TriggerOnPrefs", makeTrigger, {}},
        BadFile{"TextFileWithLogFiles", makeTextWithLogs, {"-wal", "-shm"}},
        BadFile{"ForeignDatabaseWithItsLog", makeForeignWithLog, {"-wal"}}, BadFile{"DamagedStore", makeDamaged, {}},
        BadFile{"ValuesDeclaredText",
                declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value TEXT)"),
                {}},
        BadFile{"ValuesDeclaredReal",
                declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value REAL)"),
                {}},
        BadFile{"ValuesDeclaredInteger",
                declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value INTEGER)"),
                {}},
        BadFile{"KeysDeclaredNumeric",
                declaredAs("CREATE TABLE prefs(key NUMERIC PRIMARY KEY, type TEXT NOT NULL, value)"),
                {}},
        BadFile{"KeysWithoutCase",
                declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY COLLATE NOCASE, type TEXT NOT NULL, value)"),
                {}},
        BadFile{
            "ValuesUnderACheck",
            declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value CHECK(length(value) < 5))"),
            {}},
        BadFile{"AUniqueIndexOverValues",
                declaredAs("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                           "CREATE UNIQUE INDEX one_of_each ON prefs(value)"),
                {}},
        BadFile{"UnknownSchemaFormat", makeUnknownSchemaFormat, {}}, BadFile{"DuplicatedKey", makeDuplicatedKey, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The tables the game itself wrote, however the statement was spaced or cased, are its own.
TEST(PrefStore, ATableDeclaredAsTheGameDeclaresItIsKept) {
  for (const char* table : {"CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                            "create table if not exists prefs ( key text primary key , type text not null , value )"}) {
    SCOPED_TRACE(table);
    TempDir dir;
    declaredAs(table)(dir);
    LogCapture log;
    PrefStore s(dir.str());
    EXPECT_TRUE(s.isPersistent());
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_EQ(s.getInt("SaveSkinBought3"), 1);
    EXPECT_TRUE(matching(dir.str(), kCorruptName).empty());
  }
}

// An index that lost its entries passes quick_check; the rows are sound, so the index is rebuilt
// from them and the next save replaces each key's row instead of adding a second one.
TEST(PrefStore, AKeyIndexOutOfStepWithItsRowsIsRebuiltAndNoKeyIsStoredTwice) {
  TempDir dir;
  const std::string db = dir / "prefs.sqlite";
  makePlayedStore(dir);
  axtest::emptyTheKeyIndex(db);
  ASSERT_EQ(axtest::sqliteShell(db, "PRAGMA quick_check;"), "ok\n");
  ASSERT_NE(axtest::sqliteShell(db, "PRAGMA integrity_check;"), "ok\n");
  LogCapture log;
  {
    PrefStore s(dir.str());
    ASSERT_TRUE(s.isPersistent());
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "rebuilt")) << log.texts(LogLevel::Warning)[0];
    EXPECT_EQ(s.getString("_data"), R"({"level":2,"money":571})");
    s.setString("_data", R"({"level":3,"money":900})");
    s.setInt("SaveSkinBought4", 1);
  }
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT count(*) FROM prefs WHERE key = '_data';"), "1\n");
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT count(*) FROM prefs;"), "7\n");
  EXPECT_EQ(axtest::sqliteShell(db, "PRAGMA integrity_check;"), "ok\n");
  EXPECT_TRUE(matching(dir.str(), kCorruptName).empty());
  PrefStore again(dir.str());
  EXPECT_EQ(again.getString("_data"), R"({"level":3,"money":900})");
}

TEST(PrefStore, ASecondBadFileInTheSameSecondDoesNotReplaceTheFirst) {
  TempDir dir;
  // Both openings log an error by design, and this test checks only the files.
  ax::log::setQuiet(true);
  axtest::writeFile(dir / "prefs.sqlite", "first");
  { PrefStore s(dir.str()); }
  // Clears away the fresh store that the first opening put under this name.
  std::filesystem::remove(dir / "prefs.sqlite");
  axtest::writeFile(dir / "prefs.sqlite", "second");
  { PrefStore s(dir.str()); }
  ax::log::setQuiet(false);
  auto moved = matching(dir.str(), kCorruptName);
  // Within one second both files get the same stamp, and the second needs a number to keep its own
  // name. If the clock ticks over in between, the stamps differ and the count is still two.
  ASSERT_EQ(moved.size(), 2u);
  // A set, because the order in which the two names are listed does not matter.
  std::set<std::string> contents{axtest::readText(dir / moved[0]), axtest::readText(dir / moved[1])};
  EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
}

// One kind of location where no store can be opened. Unlike BadFile, make also chooses the path,
// which may be empty or lie below the temporary directory.
struct Unusable {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // returns the data directory to open
};

class PrefStoreUnusable : public ::testing::TestWithParam<Unusable> {};

// With no database file to rescue, the store logs one error and one warning, works from memory and
// leaves the directory as it found it.
TEST_P(PrefStoreUnusable, RunsInMemoryAndMovesNothing) {
  TempDir dir;
  std::string dataDir = GetParam().make(dir);
  // Lists the temporary directory rather than dataDir, which may be empty or impossible to create.
  auto before = axtest::listDir(dir.str());

  LogCapture log;
  PrefStore s(dataDir);
  EXPECT_FALSE(s.isPersistent());
  EXPECT_EQ(s.directory(), "");
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Error, "cannot use"));
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  EXPECT_EQ(axtest::listDir(dir.str()), before);
  s.setInt("x", 1);
  EXPECT_EQ(s.getInt("x"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreUnusable,
                         ::testing::Values(Unusable{"NoDirectoryGiven", [](const TempDir&) { return std::string(); }},
                                           Unusable{"DirectoryUnderAFile",
                                                    [](const TempDir& d) {
                                                      // A regular file stands where a parent directory is
                                                      // needed, so the path below it cannot be created.
                                                      axtest::writeFile(d / "file", "x");
                                                      return d / "file/axeway";
                                                    }},
                                           Unusable{"StoreNameIsADirectory",
                                                    [](const TempDir& d) {
                                                      // Something does exist under the store's name here,
                                                      // but it is a directory and must not be moved aside
                                                      // like a corrupt file.
                                                      std::filesystem::create_directory(d / "prefs.sqlite");
                                                      return d.str();
                                                    }}),
                         [](const auto& p) { return std::string(p.param.name); });

// One combination of write locks on an otherwise good store. Locking only the directory matters
// too, since SQLite creates its log files beside the database.
struct ReadOnlyCase {
  const char* name;
  bool file, directory;  // which of the two refuse writes
  bool unflushedLog;     // the last session was killed: its latest values are still in the -wal file
};

class PrefStoreReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

// The player keeps his progress for the session; nothing is written, moved or created.
TEST_P(PrefStoreReadOnly, IsReadAndLeftAsItIs) {
  const ReadOnlyCase& c = GetParam();
  TempDir dir;
  const std::string db = dir / "prefs.sqlite";
  if (c.unflushedLog) {
    // Copied while its writer still holds it open, as a kill leaves it.
    TempDir live;
    // Declared after live, so it is destroyed first and closes while its directory is still held.
    PrefStore writer(live.str());
    writer.setInt("coins", 9);
    writer.setString("name", "wood");
    ASSERT_TRUE(writer.flush());
    // The writer is still open, so the flushed rows may be in the log alone; without the -wal copy
    // the coins could be missing.
    axtest::writeFile(db, axtest::readText(live / "prefs.sqlite"));
    axtest::writeFile(db + "-wal", axtest::readText(live / "prefs.sqlite-wal"));
    axtest::writeFile(db + "-shm", axtest::readText(live / "prefs.sqlite-shm"));
  } else {
    // The destructor saves and closes, which leaves a single plain file with no log.
    PrefStore writer(dir.str());
    writer.setInt("coins", 9);
    writer.setString("name", "wood");
  }
  auto before = axtest::listDir(dir.str());
  std::map<std::string, std::string> bytes;
  for (auto& n : before) bytes[n] = axtest::readText(dir / n);
  {
    std::vector<std::string> locked;
    if (c.directory) locked.push_back(dir.str());
    if (c.file) locked.push_back(db);
    // Belongs to the inner scope and is declared before s, so the store closes while the locks
    // still hold, and they are gone before the final reopening.
    axtest::ReadOnlyPaths readOnly(locked);
    // If the locks cannot be applied, the store would open as a writable one and the checks below
    // would not fit.
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make files read-only here";

    LogCapture log;
    PrefStore s(dir.str());
    EXPECT_FALSE(s.isPersistent());
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "read-only")) << log.texts(LogLevel::Warning)[0];
    EXPECT_TRUE(log.contains(LogLevel::Warning, "will not be saved"));
    EXPECT_EQ(s.getInt("coins"), 9);
    EXPECT_EQ(s.getString("name"), "wood");
    s.setInt("coins", 12);
    // Flush succeeds although nothing is saved: 12 lives in memory for this session, and the
    // reopening below reads 9 again.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(s.getInt("coins"), 12);
    s.close();
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  }
  // Only SQLite's shared-memory index may change (or appear, with its empty log, where the folder
  // allows it); the data is untouched.
  auto after = axtest::listDir(dir.str());
  // Only newcomers are dropped from the list: an index file, or a log that is empty. A file from
  // before that has disappeared, or a new log with content, still makes the lists differ.
  std::erase_if(after, [&](const std::string& n) {
    return !bytes.count(n) &&
           (n == "prefs.sqlite-shm" || (n == "prefs.sqlite-wal" && axtest::readText(dir / n).empty()));
  });
  EXPECT_EQ(after, before);
  for (auto& [name, content] : bytes) {
    if (name == "prefs.sqlite-shm") continue;
    EXPECT_TRUE(axtest::readText(dir / name) == content) << name << " was changed";
  }
  PrefStore again(dir.str());
  EXPECT_TRUE(again.isPersistent());
  // In the case with a killed session's log this also shows that the log was neither lost nor
  // emptied.
  EXPECT_EQ(again.getInt("coins"), 9);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreReadOnly,
                         ::testing::Values(ReadOnlyCase{"FileAndDirectory", true, true, false},
                                           ReadOnlyCase{"FileOnly", true, false, false},
                                           ReadOnlyCase{"DirectoryOnly", false, true, false},
                                           ReadOnlyCase{"DirectoryWithAKilledSessionsLog", false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PrefStore, LogFilesWithoutTheirDatabaseAreMovedAsideFirst) {
  TempDir dir;
  // If it stayed, SQLite would find this log beside the new prefs.sqlite and treat it as that
  // database's own.
  axtest::writeFile(dir / "prefs.sqlite-wal", "left from a store that is gone");
  LogCapture log;
  PrefStore s(dir.str());
  EXPECT_TRUE(s.isPersistent());
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  // The -wal ending is kept after the stamp, so the moved file still shows what it was.
  auto moved = matching(dir.str(), R"(prefs\.sqlite\.orphan-\d{8}T\d{6}Z-wal)");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(axtest::readText(dir / moved[0]), "left from a store that is gone");
}

TEST(PrefStore, RowsOfAnUnknownKindAreIgnoredAndKept) {
  TempDir dir;
  std::string db = dir / "prefs.sqlite";
  // Two rows are unreadable: odd has an unknown type, and mismatch is marked int but holds text,
  // which the untyped value column allows. wide and huge have matching kinds but exceed int
  // (2147483647) and float (about 3.4e38), so the warning does not count them.
  axtest::sqliteShell(db,
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                      "INSERT INTO prefs VALUES('good', 'int', 4), ('odd', 'blob', x'00'),"
                      "('mismatch', 'int', 'four'), ('wide', 'int', 5000000000), ('huge', 'float', 1e300);");
  LogCapture log;
  {
    PrefStore s(dir.str());
    ASSERT_TRUE(s.isPersistent());
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "2 row(s)"));
    EXPECT_EQ(s.getInt("good"), 4);
    EXPECT_FALSE(s.hasKey("odd"));
    EXPECT_FALSE(s.hasKey("mismatch"));
    // What they hold stays within reach, until the key is written.
    auto odd = s.unreadableValue("odd");
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(odd->type, "blob");
    EXPECT_EQ(odd->storage, "blob");
    EXPECT_EQ(odd->bytes, std::string(1, '\0'));
    auto mismatch = s.unreadableValue("mismatch");
    ASSERT_TRUE(mismatch.has_value());
    EXPECT_EQ(mismatch->type, "int");
    EXPECT_EQ(mismatch->storage, "text");
    EXPECT_EQ(mismatch->bytes, "four");
    EXPECT_FALSE(s.unreadableValue("good").has_value());
    // Writing the key replaces the unreadable content, so it can no longer be fetched.
    s.setString("mismatch", "4");
    EXPECT_FALSE(s.unreadableValue("mismatch").has_value());
    s.deleteKey("mismatch");
    // Readable rows whose value does not fit the game's types read as the default.
    EXPECT_TRUE(s.hasKey("wide"));
    // Cutting 5000000000 to 32 bits would give 705032704, a believable but wrong number; the
    // default is returned instead.
    EXPECT_EQ(s.getInt("wide", -1), -1);
    EXPECT_EQ(s.getFloat("huge", -1.0f), -1.0f);
    s.setInt("good", 5);
  }
  // Saving good left the rows the store could not use in place. mismatch is missing only because
  // it was deleted by key.
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT key FROM prefs ORDER BY key;"), "good\nhuge\nodd\nwide\n");
  EXPECT_EQ(axtest::sqliteShell(db, "SELECT value FROM prefs WHERE key = 'good';"), "5\n");
}

TEST(PrefStore, IntegrityCheckPassesOnAStoreInUse) {
  TempDir dir;
  PrefStore s(dir.str());
  for (int i = 0; i < 200; ++i) s.setString("k" + std::to_string(i), std::string(i, 'x'));
  ASSERT_TRUE(s.flush());
  // Removes 100 of the 200 rows, whose values run from 0 to 199 characters, so the check also sees
  // a file that has had rows taken out.
  for (int i = 0; i < 200; i += 2) s.deleteKey("k" + std::to_string(i));
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(s.integrityCheck());
  PrefStore memory;
  // A store without a file passes the check as well.
  EXPECT_TRUE(memory.integrityCheck());
}

TEST(PrefStore, TheMainStoreOpensFlushesAndCloses) {
  TempDir dir;
  ASSERT_TRUE(PrefStore::openMain(dir.str()));
  PrefStore& m = PrefStore::main();
  // main() hands out the same object on each call.
  EXPECT_EQ(&m, &PrefStore::main());
  EXPECT_TRUE(m.isPersistent());
  m.setInt("level", 3);
  PrefStore::closeMain();
  EXPECT_FALSE(m.isPersistent());
  // closeMain leaves the object alive: the reference stays usable and its values readable, as
  // after close().
  EXPECT_EQ(m.getInt("level"), 3);
  {
    PrefStore r(dir.str());
    EXPECT_EQ(r.getInt("level"), 3);
  }

  TempDir other;
  // A file where the parent directory should be makes openMain fail, which it reports by returning
  // false.
  axtest::writeFile(other / "blocker", "x");
  ax::log::setQuiet(true);
  EXPECT_FALSE(PrefStore::openMain(other / "blocker/data"));
  ax::log::setQuiet(false);
  EXPECT_FALSE(PrefStore::main().hasKey("level")) << "opening starts from the file's values";
  // Even after the failed opening, main() is a working store in memory.
  PrefStore::main().setInt("x", 1);
  EXPECT_EQ(PrefStore::main().getInt("x"), 1);
  // The main store is shared by the whole process, so it is left empty for later tests.
  PrefStore::main().deleteAll();
}

namespace {

// A played store, as a session leaves it: two values and a clean close.
void writePlayed(const std::string& dir) {
  PrefStore s(dir);
  s.setString("_data", R"({"level":2,"money":571})");
  s.setInt("SaveSkinBought0", 1);
}

}  // namespace

// With no room on the disk SQLite cannot even make the index it shares between readers; the
// store is still read, the session says once that nothing will be saved, and the next session on
// a disk with room saves again.
TEST(PrefStore, AStoreOnAFullDiskIsReadAndSavesAgainOnceThereIsRoom) {
  axtest::SmallDisk disk(256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  writePlayed(disk.str());
  disk.fill();
  {
    LogCapture log;
    PrefStore s(disk.str());
    EXPECT_FALSE(s.isPersistent());
    EXPECT_EQ(s.getString("_data"), R"({"level":2,"money":571})");
    EXPECT_EQ(s.getInt("SaveSkinBought0"), 1);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "cannot be written")) << log.texts(LogLevel::Warning)[0];
    EXPECT_TRUE(log.contains(LogLevel::Warning, "will not be saved"));
    EXPECT_NE(s.saveTrouble(), "");
    s.setString("_data", R"({"level":3,"money":900})");
    EXPECT_TRUE(s.flush()) << "in memory: nothing to do";
    s.close();
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
  }
  EXPECT_TRUE(matching(disk.str(), kCorruptName).empty()) << "a full disk is no damage";
  disk.makeRoom();
  {
    PrefStore s(disk.str());
    ASSERT_TRUE(s.isPersistent());
    EXPECT_EQ(s.saveTrouble(), "");
    EXPECT_EQ(s.getString("_data"), R"({"level":2,"money":571})");
    s.setString("_data", R"({"level":3,"money":900})");
    EXPECT_TRUE(s.flush());
  }
  PrefStore again(disk.str());
  EXPECT_EQ(again.getString("_data"), R"({"level":3,"money":900})");
}

// The disk fills while the game runs: saves fail, said once, and nothing is lost while the game
// runs; the changes go in once there is room again.
TEST(PrefStore, ADiskThatFillsDuringTheSessionKeepsTheChangesUntilThereIsRoom) {
  axtest::SmallDisk disk(512 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  writePlayed(disk.str());
  LogCapture log;
  PrefStore s(disk.str());
  ASSERT_TRUE(s.isPersistent());
  disk.fill();
  // A page each: more than the log has room for.
  const std::string wood(4000, 'w');
  for (int i = 0; i < 16; ++i) s.setString("big" + std::to_string(i), wood);
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(s.flush()) << "still full";
  EXPECT_EQ(log.count(LogLevel::Error), 1u) << "told once";
  EXPECT_NE(s.saveTrouble(), "");
  EXPECT_TRUE(s.hasPendingWrites());
  EXPECT_TRUE(s.getString("big3") == wood);
  disk.makeRoom();
  bool saved = false;
  // The retry comes a moment after the failure; bounded so that a store that never retries fails.
  for (int i = 0; i < 500 && !saved; ++i) {
    saved = s.flushIfDue();
    if (!saved) ::usleep(10000);
  }
  EXPECT_TRUE(saved);
  EXPECT_EQ(s.saveTrouble(), "");
  EXPECT_TRUE(log.contains(LogLevel::Info, "works again"));
  s.close();
  PrefStore again(disk.str());
  EXPECT_TRUE(again.getString("big15") == wood);
}

// Another program holds the write lock: a save gives up within a few milliseconds instead of
// stalling the frame, keeps its changes, is tried again later, and reaches the file once the lock
// is let go; the last changes are saved at close.
TEST(PrefStore, ASaveWaitsNoLongerThanAMomentForAnotherProgramsLock) {
  AX_NEEDS(axtest::Need::FileLocks);
  TempDir dir;
  writePlayed(dir.str());
  LogCapture log;
  PrefStore s(dir.str());
  ASSERT_TRUE(s.isPersistent());
  {
    axtest::LockHolder other(dir / "prefs.sqlite");
    ASSERT_TRUE(other.held());
    s.setString("_data", R"({"level":3,"money":900})");
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.hasPendingWrites());
    EXPECT_FALSE(s.flush()) << "the pause before the next try";
    s.setInt("SaveSkinBought3", 1);
    EXPECT_FALSE(s.flushIfDue());
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "locked by another program")) << log.texts(LogLevel::Warning)[0];
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_EQ(s.saveTrouble(), "") << "a short wait is no trouble yet";
    EXPECT_EQ(s.getString("_data"), R"({"level":3,"money":900})");
    EXPECT_EQ(axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key = '_data';"),
              "{\"level\":2,\"money\":571}\n");
  }
  bool saved = false;
  for (int i = 0; i < 500 && !saved; ++i) {
    saved = s.flushIfDue();
    if (!saved) ::usleep(10000);
  }
  EXPECT_TRUE(saved);
  EXPECT_TRUE(log.contains(LogLevel::Info, "works again"));
  EXPECT_EQ(axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key = 'SaveSkinBought3';"), "1\n");

  // Held across the end of the session: close waits for it longer than a save would.
  s.setInt("SaveSkinBought4", 1);
  {
    axtest::LockHolder other(dir / "prefs.sqlite");
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(s.flush());
  }
  s.close();
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  PrefStore again(dir.str());
  EXPECT_EQ(again.getInt("SaveSkinBought4"), 1);
  EXPECT_EQ(again.getString("_data"), R"({"level":3,"money":900})");
}

// A lock held through the end of the session: what could not be saved is said to be lost.
TEST(PrefStore, ALockHeldPastTheEndIsReportedAsTroubleAndTheLossIsLogged) {
  AX_NEEDS(axtest::Need::FileLocks);
  TempDir dir;
  writePlayed(dir.str());
  LogCapture log;
  axtest::LockHolder other(dir / "prefs.sqlite");
  ASSERT_TRUE(other.held());
  PrefStore s(dir.str());
  ASSERT_TRUE(s.isPersistent()) << "reading needs no write lock";
  s.setInt("SaveSkinBought3", 1);
  EXPECT_FALSE(s.flush());
  // Tried again until the lock has been held long enough to count as saves not working.
  for (int i = 0; i < 500 && s.saveTrouble().empty(); ++i) {
    s.flushIfDue();
    ::usleep(10000);
  }
  EXPECT_NE(s.saveTrouble(), "");
  s.close();
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Error, "lost"));
}
