/*
 * Pins how ax::parseJson refuses input: it returns a discarded value and puts the reason in an
 * optional string. Two small builders make texts of an exact nesting depth, so the limit is tested
 * on both sides, and malformed texts must carry the parser's own message.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string arrays(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

// Nests objects exactly depth levels: 3 gives {"a":{"a":{}}}. Depth must be at least 1, as depth -
// 1 is converted to an unsigned count.
std::string objects(int depth) {
  std::string text;
  for (int i = 0; i < depth - 1; ++i) text += R"({"a":)";
  text += "{}";
  return text + std::string(size_t(depth - 1), '}');
}

}  // namespace

TEST(Json, NestingIsAcceptedUpToTheLimitAndRefusedBeyond) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"arrays at the limit", arrays(ax::kMaxJsonDepth), true},
      {"arrays one deeper", arrays(ax::kMaxJsonDepth + 1), false},
      {"objects at the limit", objects(ax::kMaxJsonDepth), true},
      {"objects one deeper", objects(ax::kMaxJsonDepth + 1), false},
      {"a hundred thousand arrays", arrays(100000), false},
      {"deep inside a field", R"({"level":)" + arrays(100000) + "}", false},
      // Brackets inside strings are text, not nesting.
      {"brackets in a string", "[\"" + std::string(100000, '[') + "\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    nlohmann::json j = ax::parseJson(c.text, &why);
    EXPECT_EQ(!j.is_discarded(), c.ok);
    // An accepted text must leave the reason empty, so callers may test either the value or the
    // string.
    if (c.ok) EXPECT_TRUE(why.empty());
    else EXPECT_EQ(why, "nested deeper than " + std::to_string(ax::kMaxJsonDepth) + " levels");
  }
}

TEST(Json, SyntaxErrorsAreDiscardedWithTheParsersReason) {
  // The last text is a string holding the byte 0xFF, which can't occur in UTF-8.
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "\"\xff\""}) {
    SCOPED_TRACE(text);
    std::string why;
    EXPECT_TRUE(ax::parseJson(text, &why).is_discarded());
    EXPECT_NE(why.find("parse error"), std::string::npos) << why;
  }
  nlohmann::json j = ax::parseJson(R"({"level": 3, "list": [1, 2]})");
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["level"], 3);
  EXPECT_EQ(j["list"].size(), 2u);
}
