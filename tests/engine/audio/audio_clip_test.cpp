/*
 * Builds WAV files in memory, byte by byte, and checks what AudioClip makes of them: converted
 * samples and shape, or null plus a warning. The helpers nest: put16, put32 and putTag append raw
 * fields, fmtChunk and chunk put a tag and size in front, and riff joins the chunks under one
 * header. The rejection table spoils or omits parts of a small valid file and expects a warning
 * that names the reason. The later tests cover encodeWav, fromSamples and fromFile.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xff));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
void putTag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// The defaults describe 16-bit mono PCM at 22050 Hz, so a case names only what it changes.
// Designated initializers must follow declaration order, so moving a field here can break the
// tables below.
struct Fmt {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: derived
  uint32_t size = 16;
};

Bytes fmtChunk(const Fmt& f) {
  Bytes b;
  putTag(b, "fmt ");
  put32(b, f.size);
  // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4. Integer division would give 1 for
  // 12-bit mono, so that case sets blockAlign itself.
  const uint16_t align =
      f.blockAlign >= 0 ? static_cast<uint16_t>(f.blockAlign) : static_cast<uint16_t>(f.channels * f.bits / 8);
  Bytes body;
  put16(body, f.tag);
  put16(body, f.channels);
  put32(body, f.rate);
  put32(body, f.rate * align);
  put16(body, align);
  put16(body, f.bits);
  // The fields above take 16 bytes. A size of 12 cuts off the block align and bit depth, and 40
  // appends zeros for the extended layout; declared and real size stay equal either way.
  body.resize(f.size, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A non-negative declared value replaces the size field but leaves the body alone, so a header can
// disagree with its contents. The type is 64-bit to keep 0xFFFFFFFF distinct from -1, which means
// the real size.
Bytes chunk(const char* tag, const Bytes& body, int64_t declared = -1) {
  Bytes b;
  putTag(b, tag);
  put32(b, declared >= 0 ? static_cast<uint32_t>(declared) : static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  // The pad byte keeps the next chunk on an even offset and is not counted in the size: a 5-byte
  // body declares 5 but occupies 6.
  if (body.size() % 2) b.push_back(0);
  return b;
}

Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes inner;
  putTag(inner, "WAVE");
  for (const Bytes& c : chunks) inner.insert(inner.end(), c.begin(), c.end());
  Bytes b;
  putTag(b, "RIFF");
  // Counts the WAVE tag and the chunks, but not the 8 bytes of RIFF tag and size.
  put32(b, static_cast<uint32_t>(inner.size()));
  b.insert(b.end(), inner.begin(), inner.end());
  return b;
}

Bytes s16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) put16(b, static_cast<uint16_t>(static_cast<int16_t>(v)));
  return b;
}

TEST(AudioClipWav, DecodesEverySupportedEncodingTo16Bit) {
  struct Case {
    const char* label;
    Fmt fmt;
    Bytes data;
    std::vector<int16_t> expect;
  };
  // Unsigned 8-bit is centred on 0x80, so 0xFF becomes (255 - 128) * 256 = 32512.
  Bytes u8 = {0x00, 0x80, 0xFF};
  // Little-endian triples: AB 34 12 is 0x1234AB, and dropping the low byte leaves 0x1234.
  Bytes s24 = {0x00, 0x00, 0x80, /**/ 0xAB, 0x34, 0x12, /**/ 0xFF, 0xFF, 0x7F};
  Bytes s32;
  put32(s32, 0x80000000u);
  put32(s32, 0x12345678u);
  Bytes f32;
  // Full scale is 32767 on both sides: -1.0 gives -32767, 0.5 gives 16383.5 rounded to 16384, and
  // 2.0 must clamp instead of wrapping.
  for (float f : {-1.0f, 0.5f, 2.0f}) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(f32, bits);
  }
  // Tag 0xFFFE says that the real encoding is in the sub-format field, which the 40-byte body has
  // room for. The indexes below add 8 to skip the chunk's own tag and size.
  Fmt ext{.tag = 0xFFFE, .size = 40};
  Bytes extChunk = fmtChunk(ext);
  // Sub-format GUID starts at byte 24 of the body: PCM.
  extChunk[8 + 24] = 1;
  extChunk[8 + 25] = 0;
  std::vector<Case> cases = {
      {"16-bit mono", {}, s16({0, 1000, -32768, 32767}), {0, 1000, -32768, 32767}},
      {"8-bit unsigned", {.bits = 8}, u8, {-32768, 0, 32512}},
      {"24-bit keeps the top bytes", {.bits = 24}, s24, {-32768, 0x1234, 32767}},
      {"32-bit keeps the top half", {.bits = 32}, s32, {-32768, 0x1234}},
      {"float clamps to full scale", {.tag = 3, .bits = 32}, f32, {-32767, 16384, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ax::LogCapture log;
    auto clip = ax::AudioClip::fromWav(riff({fmtChunk(c.fmt), chunk("data", c.data)}), "t");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), c.expect);
    EXPECT_EQ(log.count(ax::LogLevel::Warning), 0u);
  }

  auto extended = ax::AudioClip::fromWav(riff({extChunk, chunk("data", s16({5, 6}))}), "ext");
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->samples(), (std::vector<int16_t>{5, 6}));
}

// The 5-byte and 3-byte chunks are both followed by a pad byte; a reader that ignored it would
// look for the next tag one byte early. Six stereo samples make 3 frames.
TEST(AudioClipWav, ReportsShapeAndSkipsUnknownChunksInAnyOrder) {
  Fmt stereo{.channels = 2, .rate = 44100};
  // LIST before fmt, an odd-sized chunk (padded), data last.
  Bytes bytes = riff({chunk("LIST", Bytes(5, 'x')), fmtChunk(stereo), chunk("junk", Bytes(3, 0)),
                      chunk("data", s16({1, 2, 3, 4, 5, 6}))});
  auto clip = ax::AudioClip::fromWav(bytes, "Stereo");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "Stereo");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 44100);
  EXPECT_EQ(clip->frames(), 3u);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 44100.0f);
  EXPECT_EQ(clip->samples(), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(AudioClipWav, RejectsBadBytesWithOneWarningNamingTheClip) {
  const Bytes good = s16({1, 2, 3, 4});
  Bytes notRiff = riff({fmtChunk({}), chunk("data", good)});
  std::memcpy(notRiff.data(), "RIFX", 4);
  Bytes notWave = riff({fmtChunk({}), chunk("data", good)});
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  // The LIST body starts at offset 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so a bounds
  // check done in that width would miss the overrun.
  Bytes hugeChunk = riff({chunk("LIST", Bytes(4, 0), 0xFFFFFFF0), fmtChunk({}), chunk("data", good)});

  struct Case {
    const char* label;
    Bytes bytes;
    const char* why;
  };
  // The why text only has to occur somewhere in the warning. Data sizes are chosen to leave one
  // thing wrong: nine 16-bit channels need 18 bytes for one frame, and two 64-bit floats need 16.
  // Half a frame is 2 bytes where stereo needs 4.
  std::vector<Case> cases = {
      {"empty", {}, "RIFF"},
      {"too short", Bytes{'R', 'I', 'F', 'F'}, "RIFF"},
      {"big-endian RIFX", notRiff, "RIFF"},
      {"not WAVE", notWave, "RIFF"},
      {"no fmt", riff({chunk("data", good)}), "fmt"},
      {"no data", riff({fmtChunk({})}), "data"},
      {"fmt too short", riff({fmtChunk({.size = 12}), chunk("data", good)}), "fmt"},
      {"compressed (ADPCM)", riff({fmtChunk({.tag = 2}), chunk("data", good)}), "encoding"},
      {"12-bit samples", riff({fmtChunk({.bits = 12, .blockAlign = 2}), chunk("data", good)}), "12 bits"},
      {"64-bit float", riff({fmtChunk({.tag = 3, .bits = 64}), chunk("data", Bytes(16, 0))}), "64 bits"},
      {"no channels", riff({fmtChunk({.channels = 0, .blockAlign = 0}), chunk("data", good)}), "channel"},
      {"nine channels", riff({fmtChunk({.channels = 9}), chunk("data", Bytes(18, 0))}), "channel"},
      {"zero rate", riff({fmtChunk({.rate = 0}), chunk("data", good)}), "rate"},
      {"absurd rate", riff({fmtChunk({.rate = 0xFFFFFFFF}), chunk("data", good)}), "rate"},
      {"block align mismatch", riff({fmtChunk({.blockAlign = 3}), chunk("data", good)}), "align"},
      {"empty data", riff({fmtChunk({}), chunk("data", {})}), "frames"},
      {"half a frame", riff({fmtChunk({.channels = 2}), chunk("data", s16({7}))}), "frames"},
      {"chunk past the end", hugeChunk, "past the end"},
      {"short extensible fmt", riff({fmtChunk({.tag = 0xFFFE, .size = 20}), chunk("data", good)}), "extensible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ax::LogCapture log;
    EXPECT_EQ(ax::AudioClip::fromWav(c.bytes, "Broken"), nullptr);
    // Must be an ASSERT: the next line indexes the first warning, which does not exist if the
    // count is zero.
    ASSERT_EQ(log.count(ax::LogLevel::Warning), 1u);
    const std::string line = log.texts(ax::LogLevel::Warning)[0];
    EXPECT_NE(line.find("'Broken'"), std::string::npos) << line;
    EXPECT_NE(line.find(c.why), std::string::npos) << line;
  }
}

TEST(AudioClipWav, TruncatedDataKeepsTheWholeFramesThatArePresent) {
  // A streaming writer's header: data declared far longer than the file.
  Bytes bytes = riff({fmtChunk({.channels = 2}), chunk("data", s16({1, 2, 3, 4, 5}), 0xFFFFFFFF)});
  // Five samples are 10 bytes, now 9. At 4 bytes a frame that leaves two whole frames and one
  // stray byte, so sample 5 is dropped.
  bytes.pop_back();  // leave the last frame incomplete
  ax::LogCapture log;
  auto clip = ax::AudioClip::fromWav(bytes, "Stream");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frames(), 2u);
  EXPECT_EQ(clip->samples(), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_TRUE(log.contains(ax::LogLevel::Warning, "longer than the file"));
}

TEST(AudioClipWav, EncodeThenDecodeRoundTrips) {
  std::vector<int16_t> samples = {0, -1, 32767, -32768, 1234, -4321};
  Bytes bytes = ax::encodeWav(samples, 22050, 2);
  // The 44 bytes are 12 for the RIFF header, 24 for the fmt chunk and 8 for the data chunk's tag
  // and size.
  EXPECT_EQ(bytes.size(), 44u + samples.size() * 2);
  auto clip = ax::AudioClip::fromWav(bytes, "Round");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), samples);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 22050);
}

// The four bad shapes are no samples, 3 samples for 2 channels, a zero rate and zero channels. The
// warning count is a total, so a new bad case here must raise it.
TEST(AudioClipSamples, RejectsShapesTheMixerCannotPlay) {
  ax::LogCapture log;
  EXPECT_EQ(ax::AudioClip::fromSamples({}, 22050, 1, "e"), nullptr);
  EXPECT_EQ(ax::AudioClip::fromSamples({1, 2, 3}, 22050, 2, "odd"), nullptr);
  EXPECT_EQ(ax::AudioClip::fromSamples({1, 2}, 0, 1, "rate"), nullptr);
  EXPECT_EQ(ax::AudioClip::fromSamples({1, 2}, 22050, 0, "ch"), nullptr);
  EXPECT_EQ(log.count(ax::LogLevel::Warning), 4u);
  auto ok = ax::AudioClip::fromSamples({1, 2, 3, 4}, 8000, 2, "ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->frames(), 2u);
  EXPECT_FLOAT_EQ(ok->length(), 2.0f / 8000.0f);
}

TEST(AudioClipFile, MissingFileIsAWarningAndNull) {
  ax::LogCapture log;
  EXPECT_EQ(ax::AudioClip::fromFile("/nonexistent/dir/Nothing.wav"), nullptr);
  EXPECT_TRUE(log.contains(ax::LogLevel::Warning, "Nothing.wav"));
}

}  // namespace
