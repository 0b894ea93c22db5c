// Rich-text layout: lines, alignment, wrapping, inline sprites, robustness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/log.h"
#include "tests/engine/render/text_fixture.h"

using ax::QuadPage;
using ax::RichTextStyle;
using ax::TextLayout;

namespace {

// The tests compare layout coordinates directly with the font's own metrics. That works because
// the default style's font size matches the 32 pixel face loaded here, so one label unit is one
// font pixel. Loading another size in SetUp without also setting fontSize would shift nearly every
// expected value.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = axtest::font(32);
    sheet = axtest::grid4x4();
    // lay() dereferences the font, so a failed load has to stop here: gtest skips the test body
    // after a fatal failure in SetUp.
    ASSERT_TRUE(font && sheet);
  }
  // The layout gets only a raw pointer to the sheet; the fixture keeps ownership for the length of
  // the test.
  TextLayout lay(const std::string& text, RichTextStyle style = {}) {
    return ax::layoutRichText(text, style, *font, sheet.get());
  }
  // Tests that check absolute positions use this to fix the pivot, so they don't depend on the
  // style's default alignment. The other fields keep their defaults.
  static RichTextStyle aligned(RichTextStyle::Align h, RichTextStyle::VAlign v) {
    RichTextStyle s;
    s.horizontal = h;
    s.vertical = v;
    return s;
  }
  // This is the instance cached by axtest::font, shared with the other tests in the run. Glyphs
  // drawn by one test stay in its atlas, so a test that fills the atlas or changes the font's
  // faces needs its own instance.
  std::shared_ptr<ax::Font> font;
  std::shared_ptr<ax::SpriteSheet> sheet;
};

TEST_F(TextLayoutTest, CountsLines) {
  // Once there is any text, the count is the number of breaks plus one, so a lone newline gives
  // two empty lines. Only the empty string gives zero.
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"", 0},
               {"a", 1},
               {"a\nb", 2},
               {"a\n\nb", 3},
               {"\n", 2},
               {"a<br>b<br>c", 3},
               {"<sprite=12>\n45/70", 2},
               {"no break here", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(lay(c.text).lines, c.lines) << c.text;
  }
}

TEST_F(TextLayoutTest, BlockHeightFollowsLinesAndSpacing) {
  // The descender is negative, so subtracting it adds the part below the baseline. The block is
  // this height for the first line plus one line height for each further one: three lines make
  // oneLine + 2 * lineHeight.
  const float oneLine = font->ascender() - font->descender();
  EXPECT_NEAR(lay("x").size.y, oneLine, 1e-3f);
  EXPECT_NEAR(lay("x\nx\nx").size.y, oneLine + 2 * font->lineHeight(), 1e-3f);
  RichTextStyle loose;
  loose.lineSpacing = 1.5f;
  // Spacing stretches only the step between baselines; the first line's own height isn't
  // multiplied.
  EXPECT_NEAR(lay("x\nx", loose).size.y, oneLine + 1.5f * font->lineHeight(), 1e-3f);
  RichTextStyle big;
  big.fontSize = 64;  // twice the font's pixel size: everything doubles
  EXPECT_NEAR(lay("x\nx", big).size.y, lay("x\nx").size.y * 2, 1e-3f);
  EXPECT_NEAR(lay("Hello", big).size.x, lay("Hello").size.x * 2, 1e-3f);
  // Empty text has no height either, unlike a line that merely has nothing visible on it.
  EXPECT_EQ(lay("").size, ax::Vec2(0, 0));
}

TEST_F(TextLayoutTest, SecondLineSitsOneLineHeightLower) {
  TextLayout l = lay("x\nx", aligned(RichTextStyle::Left, RichTextStyle::Top));
  ASSERT_EQ(l.quads.size(), 2u);
  // Label space is y up, so the first line has the larger y. Both quads show the same letter, so
  // its offset from the baseline cancels out and the difference is exactly the baseline step.
  EXPECT_NEAR(l.quads[0].min.y - l.quads[1].min.y, font->lineHeight(), 1e-3f);
  EXPECT_FLOAT_EQ(l.quads[0].min.x, l.quads[1].min.x);
}

TEST_F(TextLayoutTest, AlignmentMovesThePivot) {
  const std::string text = "Wood 45";
  // With left/top the block runs from 0 to w across and from 0 down to -h. The other alignments
  // only slide it: for a block of 100 by 40, centre/middle moves every quad by -50 and +20, and
  // right/bottom by -100 and +40.
  TextLayout ref = lay(text, aligned(RichTextStyle::Left, RichTextStyle::Top));
  const float w = ref.size.x, h = ref.size.y;
  ASSERT_GT(w, 0);
  const struct {
    RichTextStyle::Align h;
    RichTextStyle::VAlign v;
    float dx, dy;  // shift from the left/top layout
  } cases[] = {
      {RichTextStyle::Left, RichTextStyle::Top, 0, 0},
      {RichTextStyle::Center, RichTextStyle::Top, -w / 2, 0},
      {RichTextStyle::Right, RichTextStyle::Top, -w, 0},
      {RichTextStyle::Left, RichTextStyle::Middle, 0, h / 2},
      {RichTextStyle::Center, RichTextStyle::Middle, -w / 2, h / 2},
      {RichTextStyle::Right, RichTextStyle::Bottom, -w, h},
  };
  for (const auto& c : cases) {
    TextLayout l = lay(text, aligned(c.h, c.v));
    ASSERT_EQ(l.quads.size(), ref.quads.size());
    EXPECT_EQ(l.size, ref.size);
    for (size_t i = 0; i < l.quads.size(); ++i) {
      EXPECT_NEAR(l.quads[i].min.x, ref.quads[i].min.x + c.dx, 1e-3f) << c.h << "/" << c.v;
      EXPECT_NEAR(l.quads[i].max.y, ref.quads[i].max.y + c.dy, 1e-3f) << c.h << "/" << c.v;
    }
  }
  // Left/top: the text hangs below and to the right of the origin.
  for (const auto& q : ref.quads) {
    // The bounds are loose by a fraction of a unit up to one unit because a glyph's bitmap may
    // overhang its pen position and advance.
    EXPECT_GE(q.min.x, -1.0f);
    EXPECT_LE(q.max.x, w + 1.0f);
    EXPECT_LE(q.max.y, 0.5f);
    EXPECT_GE(q.min.y, -h - 0.5f);
  }
}

TEST_F(TextLayoutTest, CentredLinesAreCentredOneByOne) {
  TextLayout l = lay("ab\nabcdef", aligned(RichTextStyle::Center, RichTextStyle::Middle));
  ASSERT_EQ(l.lines, 2);
  // Split the quads by line (the first line is higher).
  float firstBase = l.quads.front().min.y;
  // Each minimum starts very high and each maximum very low, so the first quad of a line replaces
  // both.
  float l1min = 1e9f, l1max = -1e9f, l2min = 1e9f, l2max = -1e9f;
  for (const auto& q : l.quads) {
    // Letters on one line differ in their lower edge by far less than half a line height, while
    // the next line is a whole line height down, so half is a clear dividing point.
    bool first = std::fabs(q.min.y - firstBase) < font->lineHeight() / 2;
    (first ? l1min : l2min) = std::min(first ? l1min : l2min, q.min.x);
    (first ? l1max : l2max) = std::max(first ? l1max : l2max, q.max.x);
  }
  // The sum of the two edges is twice the line's centre, so this lets the centre be off by one
  // unit. The slack is needed because the space beside the first and last letters differs.
  EXPECT_NEAR(l1min + l1max, 0, 2.0f);
  EXPECT_NEAR(l2min + l2max, 0, 2.0f);
  // The lines must differ in width, or centring the block as a whole would pass just as well as
  // centring each line.
  EXPECT_LT(l1max - l1min, l2max - l2min);
  EXPECT_NEAR(l.size.x, lay("abcdef").size.x, 1e-3f);
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotShiftAlignment) {
  TextLayout a = lay("45", aligned(RichTextStyle::Right, RichTextStyle::Top));
  TextLayout b = lay("45   ", aligned(RichTextStyle::Right, RichTextStyle::Top));
  // Spaces produce no quads, so back() is the digit 5 in both layouts and the right edges can be
  // compared.
  ASSERT_EQ(a.quads.size(), b.quads.size());
  EXPECT_FLOAT_EQ(a.quads.back().max.x, b.quads.back().max.x);
}

TEST_F(TextLayoutTest, WrapsAtSpaces) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  // The limit is measured from the font rather than written as a number, so the break falls after
  // "two" whatever the letters' widths.
  const float oneTwo = lay("one two", s).size.x;
  s.wrapWidth = oneTwo + 1;
  TextLayout l = lay("one two three four", s);
  EXPECT_EQ(l.lines, 3);  // "one two" / "three" / "four"
  EXPECT_LE(l.size.x, s.wrapWidth);
  // The space at which the line broke isn't counted in the width.
  EXPECT_NEAR(l.size.x, oneTwo, 1e-3f);
  EXPECT_EQ(axtest::countPage(l, QuadPage::FontAtlas), 15);  // every letter drawn, no spaces
  // The wrapped word starts the line: no leading space.
  s.wrapWidth = lay("one", s).size.x + 1;
  TextLayout narrow = lay("one two", s);
  EXPECT_EQ(narrow.lines, 2);
  // Quads 0 to 2 are "one", so quad 3 is the "t" that opens the second line.
  EXPECT_NEAR(narrow.quads[3].min.x, lay("two", s).quads[0].min.x, 1e-3f);
  // Without a wrap width nothing wraps.
  s.wrapWidth = 0;
  EXPECT_EQ(lay("one two three four", s).lines, 1);
}

TEST_F(TextLayoutTest, AWordMovedDownLeavesTheLineItsOwnWidth) {
  // The overflow shows only at the word's third letter: its first two were on the line already.
  RichTextStyle s = aligned(RichTextStyle::Right, RichTextStyle::Top);
  s.wrapWidth = lay("one tw", s).size.x + 0.5f;
  TextLayout l = lay("one two", s);
  ASSERT_EQ(l.lines, 2);
  // The width is that of the wider remaining word. If the letters moved down still counted for the
  // first line, it would come out near the width of "one tw".
  EXPECT_NEAR(l.size.x, std::max(lay("one", s).size.x, lay("two", s).size.x), 1e-3f);
  // Right-aligned, "one" still ends at the pivot.
  EXPECT_NEAR(l.quads[2].max.x, lay("one", s).quads[2].max.x, 1e-3f);
}

TEST_F(TextLayoutTest, KerningPullsPairsTogetherButNotAcrossLines) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  const float kern = font->kerning(U'T', U'o');
  // Without a negative kerning value the checks below would pass even if the layout ignored
  // kerning.
  ASSERT_LT(kern, 0) << "the game font kerns T and o";
  TextLayout pair = lay("To", s);
  ASSERT_EQ(pair.quads.size(), 2u);
  // Alone on a line the pen is at 0, so this is the gap between the pen and the left edge of the
  // "o". With an advance of 20, a kerning of -3 and a gap of 1, the "o" in "To" would start at 18.
  const float oAlone = lay("o", s).quads[0].min.x;
  EXPECT_NEAR(pair.quads[1].min.x, font->glyph(U'T').advance + kern + oAlone, 1e-3f);
  EXPECT_NEAR(pair.size.x, font->glyph(U'T').advance + kern + font->glyph(U'o').advance, 1e-3f);
  // Broken between the two letters, the second starts its line as if alone.
  s.wrapWidth = 1;
  TextLayout split = lay("To", s);
  ASSERT_EQ(split.lines, 2);
  EXPECT_NEAR(split.quads[1].min.x, oAlone, 1e-3f);
}

TEST_F(TextLayoutTest, WordsLongerThanTheWidthBreakInside) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  s.wrapWidth = lay("abcd", s).size.x + 0.5f;
  TextLayout l = lay("abcdefghij", s);
  EXPECT_EQ(l.lines, 3);  // abcd / efgh / ij, give or take a narrow letter
  EXPECT_LE(l.size.x, s.wrapWidth);
  // All ten letters must be there: a break inside a word neither drops nor repeats one.
  EXPECT_EQ(axtest::countPage(l, QuadPage::FontAtlas), 10);
  // A width smaller than one letter still puts one letter on each line.
  s.wrapWidth = 1;
  TextLayout tiny = lay("abc", s);
  EXPECT_EQ(tiny.lines, 3);
  EXPECT_EQ(axtest::countPage(tiny, QuadPage::FontAtlas), 3);
}

TEST_F(TextLayoutTest, ExplicitBreaksAndWrappingCombine) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  s.wrapWidth = lay("aaa", s).size.x + 1;
  // Wrapping makes two lines of the first part and the newline adds the third. The explicit break
  // right after a wrapped line must not leave an extra empty one.
  EXPECT_EQ(lay("aaa aaa\naaa", s).lines, 3);
}

TEST_F(TextLayoutTest, SpriteSitsOnTheBaselineAndAdvancesThePen) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  TextLayout plain = lay("X", s);
  TextLayout withIcon = lay("<sprite=12>X", s);
  ASSERT_EQ(withIcon.quads.size(), 2u);
  const ax::TexturedQuad& icon = withIcon.quads[0];
  EXPECT_EQ(icon.page, QuadPage::SpriteSheet);
  ax::SpriteRect r = sheet->rect(12);
  EXPECT_EQ(icon.uvMin, r.uvMin);
  EXPECT_EQ(icon.uvMax, r.uvMax);
  // Cells count from the row at v = 0, four to a row. Index 12 is 3 * 4 + 0, so row 3 and column
  // 0: u from 0 to 0.25 and v from 0.75 to 1.
  EXPECT_EQ(icon.uvMin, ax::Vec2(0.0f, 0.75f));
  EXPECT_EQ(icon.uvMax, ax::Vec2(0.25f, 1.0f));
  // Sized to the ascent, standing on the baseline.
  const float baseline = -font->ascender();
  // Top alignment puts the top of the block at y = 0, so the first baseline lies one ascender
  // below it.
  EXPECT_NEAR(icon.min.y, baseline, 1e-3f);
  EXPECT_NEAR(icon.max.y - icon.min.y, font->ascender(), 1e-3f);
  EXPECT_NEAR(icon.max.x - icon.min.x, font->ascender(), 1e-3f);  // square cells
  EXPECT_NEAR(icon.min.x, 0, 1e-3f);
  // The letter after it moves right by exactly the icon's width.
  EXPECT_NEAR(withIcon.quads[1].min.x, plain.quads[0].min.x + font->ascender(), 1e-3f);
  EXPECT_NEAR(withIcon.size.x, plain.size.x + font->ascender(), 1e-3f);
}

TEST_F(TextLayoutTest, GameLabelsPutTheRightIconsInTheRightPlaces) {
  RichTextStyle s = aligned(RichTextStyle::Center, RichTextStyle::Middle);
  // The wood label: icon alone on the first line, the count below it.
  TextLayout need = lay("<sprite=12>\n45/70", s);
  EXPECT_EQ(need.lines, 2);
  ASSERT_EQ(axtest::countPage(need, QuadPage::SpriteSheet), 1);
  const ax::TexturedQuad& icon = need.quads[0];
  EXPECT_EQ(icon.uvMin, sheet->rect(12).uvMin);
  EXPECT_NEAR(icon.min.x + icon.max.x, 0, 1e-3f);  // centred on its own line
  for (size_t i = 1; i < need.quads.size(); ++i) EXPECT_LT(need.quads[i].max.y, icon.min.y + 1);
  EXPECT_EQ(axtest::countPage(need, QuadPage::FontAtlas), 5);

  // The payout line: coin icon first, then " +437".
  TextLayout reward = lay("<sprite=14> +437", s);
  // One icon and the four visible characters of "+437"; the space moves the pen but adds no quad.
  ASSERT_EQ(reward.quads.size(), 5u);
  EXPECT_EQ(reward.quads[0].page, QuadPage::SpriteSheet);
  // Index 14 is 3 * 4 + 2, so row 3 and column 2: u from 0.5 to 0.75.
  EXPECT_EQ(reward.quads[0].uvMin, ax::Vec2(0.5f, 0.75f));
  EXPECT_EQ(reward.quads[0].uvMax, ax::Vec2(0.75f, 1.0f));
  for (size_t i = 1; i < reward.quads.size(); ++i) {
    EXPECT_EQ(reward.quads[i].page, QuadPage::FontAtlas);
    EXPECT_GT(reward.quads[i].min.x, reward.quads[i - 1].min.x);
  }
  // The floating "+25" with the icon after the number.
  TextLayout gain = lay("+25<sprite=12>", s);
  ASSERT_EQ(gain.quads.size(), 4u);
  EXPECT_EQ(gain.quads.back().page, QuadPage::SpriteSheet);
  // An icon fills its advance exactly, so the last one ends where the centred line does, at half
  // the width.
  EXPECT_NEAR(gain.quads.back().max.x, gain.size.x / 2, 1e-3f);
}

TEST_F(TextLayoutTest, SpritesFollowFontSizeAndKeepTheirColours) {
  RichTextStyle s;
  s.fontSize = 64;
  s.color = ax::Color(1, 0, 0, 0.5f);
  TextLayout l = lay("<sprite=14>7", s);
  ASSERT_EQ(l.quads.size(), 2u);
  EXPECT_NEAR(l.quads[0].max.y - l.quads[0].min.y, font->ascender() * 2, 1e-3f);
  // A sprite takes only the alpha of the text colour; red at half opacity leaves the icon's own
  // colours, half transparent.
  EXPECT_EQ(l.quads[0].color, ax::Color(1, 1, 1, 0.5f));
  EXPECT_EQ(l.quads[1].color, s.color);
}

TEST_F(TextLayoutTest, UnusableTagsAreDrawnLetterByLetter) {
  // The sheet has cells 0 to 15, so 16 is the first index out of range. The closing tag is
  // unusable because no colour was opened before it.
  const char* cases[] = {"<foo>", "<sprite=abc>", "<sprite=999>", "<sprite=16>",
                         "<",     "a<b",          "</color>",     "<color=#xyz>"};
  for (const char* text : cases) {
    TextLayout l = lay(text);
    int visible = 0;
    for (char32_t c : ax::decodeUtf8(text)) visible += c != U' ' ? 1 : 0;
    EXPECT_EQ(axtest::countPage(l, QuadPage::FontAtlas), visible) << text;
    EXPECT_EQ(axtest::countPage(l, QuadPage::SpriteSheet), 0) << text;
  }
  // Without a sheet even a good sprite tag is text.
  TextLayout noSheet = ax::layoutRichText("<sprite=12>", {}, *font, nullptr);
  // The tag "<sprite=12>" is eleven characters long, each drawn as a letter.
  EXPECT_EQ(axtest::countPage(noSheet, QuadPage::FontAtlas), 11);
}

TEST_F(TextLayoutTest, ColourTagsColourTheirLetters) {
  RichTextStyle s;
  s.color = ax::Color::white();
  // Colours nest: a closing tag returns to the colour around it, so "d" is red again and "e" is
  // white. Six digits mean full opacity; the last two of eight are the alpha, here 0x80 or 128 /
  // 255.
  TextLayout l = lay("a<color=#FF0000>b<color=#00FF0080>c</color>d</color>e", s);
  ASSERT_EQ(l.quads.size(), 5u);
  EXPECT_EQ(l.quads[0].color, ax::Color::white());
  EXPECT_EQ(l.quads[1].color, ax::Color(1, 0, 0, 1));
  EXPECT_EQ(l.quads[2].color, ax::Color(0, 1, 0, 128 / 255.0f));
  EXPECT_EQ(l.quads[3].color, ax::Color(1, 0, 0, 1));
  EXPECT_EQ(l.quads[4].color, ax::Color::white());
}

TEST_F(TextLayoutTest, BoldIsWider) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  // Four letters add up the small gain of each one, so the difference is clearly more than
  // rounding.
  EXPECT_GT(lay("<b>mmmm</b>", s).size.x, lay("mmmm", s).size.x + 2);
  EXPECT_NEAR(lay("<b>m</b>m", s).size.x, lay("<b>m</b>", s).size.x + lay("m", s).size.x, 1.0f);
}

TEST_F(TextLayoutTest, QuadsSampleTheirOwnGlyphs) {
  TextLayout l = lay("AB");
  ASSERT_EQ(l.quads.size(), 2u);
  ax::Glyph a = font->glyph(U'A');
  EXPECT_EQ(l.quads[0].uvMin, a.uvMin);
  EXPECT_EQ(l.quads[0].uvMax, a.uvMax);
  EXPECT_NEAR(l.quads[0].max.x - l.quads[0].min.x, a.size.x, 1e-3f);
  EXPECT_NEAR(l.quads[0].max.y - l.quads[0].min.y, a.size.y, 1e-3f);
  // The atlas rect in pixels (its coordinates count kAtlasCoordinates across) matches the quad's
  // size at scale 1.
  EXPECT_NEAR((a.uvMax.x - a.uvMin.x) * ax::Font::kAtlasCoordinates, a.size.x, 1e-3f);
}

TEST_F(TextLayoutTest, BadStyleGivesAnEmptyLayoutAndAWarning) {
  for (float size : {0.0f, -3.0f, NAN, INFINITY, 1e9f}) {
    RichTextStyle s;
    s.fontSize = size;
    // A new capture for each size starts the count at zero, and it has to exist before the layout
    // runs.
    ax::LogCapture capture;
    TextLayout l = lay("abc", s);
    EXPECT_TRUE(l.quads.empty()) << size;
    EXPECT_EQ(l.lines, 0);
    EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u) << size;
  }
  // Unlike a bad font size, a bad wrap width or line spacing doesn't refuse the text. The NaN
  // width wraps nothing, so only the newline breaks, and the infinite spacing must not reach the
  // reported size.
  RichTextStyle odd;
  odd.wrapWidth = NAN;
  odd.lineSpacing = -INFINITY;
  TextLayout l = lay("a b\nc", odd);
  EXPECT_EQ(l.lines, 2);
  EXPECT_TRUE(std::isfinite(l.size.y));
}

TEST_F(TextLayoutTest, ControlCharactersTakeNoRoom) {
  RichTextStyle s = aligned(RichTextStyle::Left, RichTextStyle::Top);
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, "\x01b" would be the single character 0x1B and the "b" would be gone.
  EXPECT_NEAR(lay("a\r\x01"
                  "b",
                  s)
                  .size.x,
              lay("ab", s).size.x, 1.0f);
  EXPECT_EQ(lay("a\r\nb", s).lines, 2);
  // The length is passed explicitly because a plain C string would end at the zero byte. Two quads
  // show that the text after it is still laid out.
  EXPECT_EQ(lay(std::string("a\0b", 3), s).quads.size(), 2u);
}

// Arbitrary bytes in, well-formed quads out: the fuzzing entry run over random inputs.
TEST_F(TextLayoutTest, RandomBytesGiveWellFormedLayouts) {
  // A font of its own: random code points fill its atlas, which the other tests share.
  auto fuzzFont = ax::Font::fromFile(axtest::kRegularFont, 32);
  ASSERT_TRUE(fuzzFont);
  ax::LogCapture quiet;
  // The fixed seed makes a failing round repeat on the next run with the same standard library.
  std::mt19937 rng(1234);
  // pick serves twice: a value below 3 chooses a ready-made piece three times in ten, and a second
  // draw indexes pieces. Its range of 0 to 9 must match the ten entries there.
  std::uniform_int_distribution<int> byte(0, 255), length(0, 120), pick(0, 9);
  // Random bytes alone would hardly ever form a tag. Joined pieces give valid ones, such as
  // "<sprite=" and "14>", as well as broken or out-of-range ones, such as "<sprite=1214>".
  const char* pieces[] = {"<sprite=", "12", "14>", "<color=#", "FF00FF>", "</color>", "<b>", "</b>", "\n", " "};
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> data;
    int n = length(rng);
    for (int i = 0; i < n; ++i) {
      if (pick(rng) < 3) {
        const char* p = pieces[pick(rng)];
        data.insert(data.end(), p, p + std::strlen(p));
      } else {
        data.push_back(static_cast<uint8_t>(byte(rng)));
      }
    }
    // A round can draw length 0, so the empty buffer is covered as well.
    TextLayout l = ax::layoutRichTextBytes(data.data(), data.size(), *fuzzFont, sheet.get());
    ASSERT_TRUE(std::isfinite(l.size.x) && std::isfinite(l.size.y));
    // Inputs of up to two bytes may report no line at all; a longer one must report at least one,
    // even if nothing in it is visible.
    ASSERT_GE(l.lines, data.size() > 2 ? 1 : 0);
    for (const auto& q : l.quads) {
      ASSERT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.min.y) && std::isfinite(q.max.x) && std::isfinite(q.max.y));
      ASSERT_LE(q.min.x, q.max.x);
      ASSERT_LE(q.min.y, q.max.y);
      ASSERT_GE(q.uvMin.x, 0.0f);
      ASSERT_LE(q.uvMax.x, 1.0f);
      ASSERT_GE(q.uvMin.y, 0.0f);
      ASSERT_LE(q.uvMax.y, 1.0f);
      // Everything stays near the block the layout reports (glyphs may overhang a little).
      const float slack = font->pixelSize();
      // The slack is taken from the fixture's font, which has the same pixel size as fuzzFont.
      // Change both sizes together.
      ASSERT_LE(std::fabs(q.min.x), l.size.x + slack);
      ASSERT_LE(std::fabs(q.max.y), l.size.y + slack);
    }
  }
}

}  // namespace

TEST_F(TextLayoutTest, AnOutlineIsEachGlyphGrownByItsWidthAndGoesUnderEveryGlyph) {
  RichTextStyle plain;
  plain.fontSize = 64;  // label units at twice the font's size: the width scales with it
  RichTextStyle outlined = plain;
  outlined.outline = 8;
  // Upright stems and round bowls: their edges move by exactly the width (sharp corners reach further).
  TextLayout a = lay("HO <sprite=14>", plain), b = lay("HO <sprite=14>", outlined);
  // "H", "O" and the icon; the space has no quad and so gets no outline below either.
  ASSERT_EQ(a.quads.size(), 3u);
  ASSERT_EQ(b.quads.size(), 5u) << "one outline quad a glyph, none for the sprite";
  EXPECT_TRUE(b.quads[0].outline && b.quads[1].outline) << "the outlines come first";
  for (size_t i = 2; i < 5; ++i) EXPECT_FALSE(b.quads[i].outline);
  EXPECT_EQ(b.size, a.size) << "the outline takes no room";
  // Bitmaps cover whole pixels of the font: each edge may round out by one (two label units here).
  for (int g = 0; g < 2; ++g) {
    // Outline quads come in the same order as their glyphs, so quad g belongs to quad 2 + g. The
    // offset is the number of outlined glyphs and changes with the text.
    const ax::TexturedQuad &glyph = b.quads[2 + g], &ring = b.quads[g];
    // At this scale 8 label units are 4 font pixels, and rounding out by one pixel adds 2 units,
    // so about 6 to 10 is accepted.
    EXPECT_NEAR(glyph.min.x - ring.min.x, 8, 2.01f) << g;
    EXPECT_NEAR(ring.max.x - glyph.max.x, 8, 2.01f) << g;
    EXPECT_NEAR(glyph.min.y - ring.min.y, 8, 2.01f) << g;
    EXPECT_NEAR(ring.max.y - glyph.max.y, 8, 2.01f) << g;
    EXPECT_NE(ring.uvMin.x, glyph.uvMin.x) << "its own picture in the atlas";
  }
}
