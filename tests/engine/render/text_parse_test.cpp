// Rich-text tag parsing and UTF-8 decoding.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/render/text_fixture.h"

using ax::RichTextToken;

namespace {

// One line per token: [sprite 12] [text "+25"] [br] [color #ff0000ff] [/color] [b] [/b]
std::string describe(const std::vector<RichTextToken>& tokens) {
  // Tokens are flattened into one string so that a table row can state a whole parse result, and a
  // mismatch prints the full token list instead of one differing field.
  std::string out;
  // Rounds a 0 to 1 channel to the nearest byte and writes two lowercase digits. The alpha in
  // "#ff000080" is 128/255, which gives 128.5, truncates to 128 and prints as "80". Adding the
  // half matters because plain truncation could turn a value just under 128 into "7f".
  auto hex2 = [](float v) {
    static const char* d = "0123456789abcdef";
    int n = static_cast<int>(v * 255.0f + 0.5f);
    return std::string{d[(n >> 4) & 15], d[n & 15]};
  };
  for (const auto& t : tokens) {
    // There is no default branch, so a token kind without a case here would leave no trace in the
    // output. A new kind needs its own case before a table can check it.
    switch (t.kind) {
      case RichTextToken::Kind::Text:
        // The quotes make spaces at the edges of a run visible, as in [text " +437"].
        out += "[text \"" + axtest::utf8(t.text) + "\"]";
        break;
      case RichTextToken::Kind::Sprite:
        out += "[sprite " + std::to_string(t.sprite) + "]";
        break;
      case RichTextToken::Kind::LineBreak:
        out += "[br]";
        break;
      case RichTextToken::Kind::ColorPush:
        // Alpha is printed even when the tag left it out, so the short form "#0f0" is expected as
        // "#00ff00ff".
        out += "[color #" + hex2(t.color.r) + hex2(t.color.g) + hex2(t.color.b) + hex2(t.color.a) + "]";
        break;
      case RichTextToken::Kind::ColorPop:
        out += "[/color]";
        break;
      case RichTextToken::Kind::BoldOn:
        out += "[b]";
        break;
      case RichTextToken::Kind::BoldOff:
        out += "[/b]";
        break;
    }
  }
  return out;
}

// The expected side is written in the notation of describe, so any change to that notation has to
// be carried through the whole table.
struct ParseCase {
  const char* input;
  const char* expected;
};

TEST(TextParse, TagTable) {
  // The 4 by 4 grid has cells 0 to 15, which makes 15 the last index accepted and 16 the first one
  // kept as text. The named rows also rely on this sheet calling cell 12 "wood" and cell 14
  // "coin".
  auto sheet = axtest::grid4x4();
  const ParseCase cases[] = {
      // Sprite tags the game writes.
      {"<sprite=12>", "[sprite 12]"},
      {"+25<sprite=12>", "[text \"+25\"][sprite 12]"},
      {"<sprite=14> +437", "[sprite 14][text \" +437\"]"},
      {"<sprite=12>\n45/70", "[sprite 12][br][text \"45/70\"]"},
      {"<sprite=0><sprite=15>", "[sprite 0][sprite 15]"},
      {"<sprite=012>", "[sprite 12]"},
      {"<sprite index=3>", "[sprite 3]"},
      {"<sprite name=coin>", "[sprite 14]"},
      {"<sprite name=\"wood\">", "[sprite 12]"},
      {"<SPRITE=2>", "[sprite 2]"},
      // Out of range or malformed sprite tags stay literal.
      {"<sprite=16>", "[text \"<sprite=16>\"]"},
      {"<sprite=999>", "[text \"<sprite=999>\"]"},
      {"<sprite=abc>", "[text \"<sprite=abc>\"]"},
      {"<sprite=>", "[text \"<sprite=>\"]"},
      {"<sprite=-1>", "[text \"<sprite=-1>\"]"},
      {"<sprite=1 2>", "[text \"<sprite=1 2>\"]"},
      {"<sprite=99999999999999999999>", "[text \"<sprite=99999999999999999999>\"]"},
      {"<sprite name=nothing>", "[text \"<sprite name=nothing>\"]"},
      {"<sprite>", "[text \"<sprite>\"]"},
      {"<sprites=1>", "[text \"<sprites=1>\"]"},
      // Unknown tags and stray brackets.
      {"<foo>", "[text \"<foo>\"]"},
      {"<>", "[text \"<>\"]"},
      {"<", "[text \"<\"]"},
      {"a<b", "[text \"a<b\"]"},
      {"1 < 2 > 0", "[text \"1 < 2 > 0\"]"},
      {"<<sprite=1>", "[text \"<\"][sprite 1]"},
      {"<sprite=1<sprite=2>", "[text \"<sprite=1\"][sprite 2]"},
      {"x<sprite=1", "[text \"x<sprite=1\"]"},
      {"</color>", "[text \"</color>\"]"},
      {"</b>", "[text \"</b>\"]"},
      {"<b>a</b></b>", "[b][text \"a\"][/b][text \"</b>\"]"},
      // Colour and bold, nested and crossed.
      {"<color=#FF0000>r</color>", "[color #ff0000ff][text \"r\"][/color]"},
      {"<color=#ff000080>", "[color #ff000080]"},
      {"<color=#0f0>", "[color #00ff00ff]"},
      {"<color=\"#0000FF\">", "[color #0000ffff]"},
      {"<color=red>", "[color #ff0000ff]"},
      {"<color=#zzzzzz>x", "[text \"<color=#zzzzzz>x\"]"},
      {"<color=#12345>", "[text \"<color=#12345>\"]"},
      {"<color=>", "[text \"<color=>\"]"},
      {"<color=#FF0000>a<color=#00FF00>b</color>c</color>",
       "[color #ff0000ff][text \"a\"][color #00ff00ff][text \"b\"][/color][text \"c\"][/color]"},
      {"<b><color=#FFFFFF>x</b></color>", "[b][color #ffffffff][text \"x\"][/b][/color]"},
      {"<B>x</B>", "[b][text \"x\"][/b]"},
      // Line breaks.
      {"a\nb", "[text \"a\"][br][text \"b\"]"},
      {"a<br>b", "[text \"a\"][br][text \"b\"]"},
      {"\n\n", "[br][br]"},
      // Non-ASCII bytes inside a would-be tag make it text; the letters still decode.
      {"<spr\xC3\xA9te=1>", "[text \"<spr\xC3\xA9te=1>\"]"},
  };
  for (const auto& c : cases) {
    // The sheet is lent as a raw pointer while the test keeps ownership. A failed row does not
    // stop the loop, so one run reports every row that differs.
    EXPECT_EQ(describe(ax::parseRichText(c.input, sheet.get())), c.expected) << "input: " << c.input;
  }
}

TEST(TextParse, SpriteTagsNeedASheet) {
  // With no sheet the tag is not merely kept as text, it also joins the " 5" after it in a single
  // token. Colour tags do not depend on the sheet and still work.
  EXPECT_EQ(describe(ax::parseRichText("<sprite=12> 5", nullptr)), "[text \"<sprite=12> 5\"]");
  EXPECT_EQ(describe(ax::parseRichText("<color=#FF0000>5</color>", nullptr)), "[color #ff0000ff][text \"5\"][/color]");
}

TEST(TextParse, OverlongTagIsText) {
  auto sheet = axtest::grid4x4();
  // The tag is 9 characters, 80 spaces and a bracket, 90 in all. Its index, 1, exists in the
  // sheet, so a bad index cannot be why it stays text.
  std::string longTag = "<sprite=1" + std::string(80, ' ') + ">";
  auto tokens = ax::parseRichText(longTag, sheet.get());
  // The count is asserted, not just expected, because the lines below index into the vector.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].kind, RichTextToken::Kind::Text);
  EXPECT_EQ(axtest::utf8(tokens[0].text), longTag);
}

TEST(TextParse, ManyOpenBracketsStayLiteral) {
  // Each '<' looks for its '>' only up to the next '<', so this stays cheap and loses nothing.
  std::string s(20000, '<');
  // The last of the 20000 brackets becomes the start of "<sprite=1>". The other 19999 must come
  // out as one text token, not as one token each.
  s += "sprite=1>";
  auto sheet = axtest::grid4x4();
  auto tokens = ax::parseRichText(s, sheet.get());
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text.size(), 19999u);
  EXPECT_EQ(tokens[1].kind, RichTextToken::Kind::Sprite);
}

struct Utf8Case {
  const char* name;
  // A std::string can carry a zero byte. The "embedded zero" row passes the length 3 explicitly,
  // since a bare literal would end at the zero.
  std::string bytes;
  std::u32string expected;
};

TEST(TextUtf8, DecodeTable) {
  const char32_t R = 0xFFFD;
  // The number of replacement characters is part of the contract. A sequence that starts correctly
  // but is cut short gives one, so E2 82 yields a single R, while bytes that can never form a
  // character give one each, so E0 80 AF yields three. Some literals are split in two because a
  // hex escape would otherwise swallow a following letter such as "b" as another digit.
  const Utf8Case cases[] = {
      {"ascii", "Ab1", U"Ab1"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"lone continuation",
       "a\x80"
       "b",
       {U'a', R, U'b'}},
      {"invalid lead 0xFF", "\xFF", {R}},
      {"overlong two-byte", "\xC0\xAF", {R, R}},
      {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"truncated at end", "x\xE2\x82", {U'x', R}},
      {"truncated before ascii",
       "\xE2\x82"
       "A",
       {R, U'A'}},
      {"truncated four-byte", "\xF0\x9F\x98", {R}},
      {"max code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"embedded zero", std::string("a\0b", 3), {U'a', 0, U'b'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ax::decodeUtf8(c.bytes), c.expected) << c.name;
  }
}

TEST(TextUtf8, InvalidBytesInRichTextBecomeReplacementCharacters) {
  // The temporary sheet lives until the end of this statement, which covers the parse. Afterwards
  // only text and the sprite index are read from the tokens.
  auto tokens = ax::parseRichText("5\xFF<sprite=1>\xC3", axtest::grid4x4().get());
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].text, (std::u32string{U'5', 0xFFFD}));
  EXPECT_EQ(tokens[1].sprite, 1);
  EXPECT_EQ(tokens[2].text, std::u32string(1, 0xFFFD));
}

TEST(TextUtf8, ValidTextRoundTrips) {
  std::mt19937 rng(7);
  // The range starts at 1, so zero is never drawn here; the table above has its own row for it.
  std::uniform_int_distribution<uint32_t> pick(1, 0x10FFFF);
  std::u32string s;
  while (s.size() < 2000) {
    char32_t c = pick(rng);
    // Surrogates are not valid in UTF-8 and would not survive the round trip. Skipped values do
    // not count, so the loop still collects 2000 characters.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    s.push_back(c);
  }
  EXPECT_EQ(ax::decodeUtf8(axtest::utf8(s)), s);
}

}  // namespace
