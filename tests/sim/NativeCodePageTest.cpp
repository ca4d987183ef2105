// OSTranslate's native code page: each code page the stand-in takes turns the same characters
// into its own bytes, '?' for what it lacks, and reads its bytes back to the same characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/Engine.h"
#include "sim/Lmbcs.h"
#include "support/StandInFixture.h"

namespace {

// The characters every code page is tried on (UTF-8), in the order of CodePageRow::native.
const char* const kCharacters[] = {
    "\xC3\xA9",          // é, Latin-1 accent
    "\xC3\xBC",          // ü
    "\xC3\x9F",          // ß
    "\xD0\x94",          // Д, Cyrillic
    "\xCE\xA9",          // Ω, Greek
    "\xE6\x97\xA5",      // 日, CJK
    "\xF0\x9F\x98\x80",  // 😀, outside the BMP
    "\xE2\x82\xAC",      // €
    "\xE2\x80\x9C",      // “
    "\xE2\x80\x9D",      // ”
};
constexpr std::size_t kCount = sizeof kCharacters / sizeof kCharacters[0];

struct CodePageRow {
    unsigned codePage;
    const char* native[kCount];  // the character's bytes in the code page; "?" when it lacks it
};

// Windows' own tables of these code pages (the "best fit" look-alikes are not used).
const CodePageRow kRows[] = {
    {1252, {"\xE9", "\xFC", "\xDF", "?", "?", "?", "?", "\x80", "\x93", "\x94"}},
    {1250, {"\xE9", "\xFC", "\xDF", "?", "?", "?", "?", "\x80", "\x93", "\x94"}},
    {1251, {"?", "?", "?", "\xC4", "?", "?", "?", "\x88", "\x93", "\x94"}},
    {1253, {"?", "?", "?", "?", "\xD9", "?", "?", "\x80", "\x93", "\x94"}},
    {932, {"?", "?", "?", "\x84\x44", "\x83\xB6", "\x93\xFA", "?", "?", "\x81\x67", "\x81\x68"}},
    {936,
     {"\xA8\xA6", "\xA8\xB9", "?", "\xA7\xA5", "\xA6\xB8", "\xC8\xD5", "?", "\x80", "\xA1\xB0", "\xA1\xB1"}},
};

void PrintTo(const CodePageRow& row, std::ostream* os) { *os << "code page " << row.codePage; }

std::string Translate(WORD mode, const std::string& in, WORD room = 256) {
    std::vector<char> out(static_cast<std::size_t>(room) + 1, 'x');
    const WORD n = OSTranslate(mode, in.data(), static_cast<WORD>(in.size()), out.data(), room);
    return std::string(out.data(), n);
}

class NativeCodePage : public sim::CleanEngineTest, public ::testing::WithParamInterface<CodePageRow> {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        ASSERT_TRUE(sim::SetNativeCodePage(GetParam().codePage));
    }
};

TEST_P(NativeCodePage, LmbcsToNativeGivesTheCodePagesBytesOrOneQuestionMark) {
    const CodePageRow& row = GetParam();
    std::string allLmbcs, allNative;
    for (std::size_t i = 0; i < kCount; ++i) {
        const std::string lmbcs = sim::Utf8ToLmbcs(kCharacters[i]);
        EXPECT_EQ(Translate(OS_TRANSLATE_LMBCS_TO_NATIVE, lmbcs), row.native[i]) << kCharacters[i];
        allLmbcs += lmbcs;
        allNative += row.native[i];
    }
    // The same characters in one text, between ASCII words, give the same bytes in a row.
    EXPECT_EQ(Translate(OS_TRANSLATE_LMBCS_TO_NATIVE, "a " + allLmbcs + " z"), "a " + allNative + " z");
}

TEST_P(NativeCodePage, NativeBytesReadBackAsTheCharactersTheCodePageHas) {
    const CodePageRow& row = GetParam();
    std::string native, utf8;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (std::strcmp(row.native[i], "?") == 0) continue;
        const std::string lmbcs = Translate(OS_TRANSLATE_NATIVE_TO_LMBCS, row.native[i]);
        EXPECT_EQ(sim::LmbcsToUtf8(lmbcs), kCharacters[i]) << "code page " << row.codePage;
        EXPECT_EQ(Translate(OS_TRANSLATE_LMBCS_TO_NATIVE, lmbcs), row.native[i]);
        native += row.native[i];
        utf8 += kCharacters[i];
    }
    EXPECT_EQ(sim::LmbcsToUtf8(Translate(OS_TRANSLATE_NATIVE_TO_LMBCS, "[" + native + "]")), "[" + utf8 + "]");
}

INSTANTIATE_TEST_SUITE_P(CodePages, NativeCodePage, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return "Cp" + std::to_string(info.param.codePage); });

class NativeCodePageSetting : public sim::CleanEngineTest {};

TEST_F(NativeCodePageSetting, DefaultsTo1252RefusesWhatItCannotConvertAndResets) {
    EXPECT_EQ(sim::NativeCodePage(), 1252u);
    EXPECT_TRUE(sim::SetNativeCodePage(1251));
    for (unsigned unsupported : {0u, 437u, 850u, 1254u, 65001u}) {
        EXPECT_FALSE(sim::SetNativeCodePage(unsupported)) << unsupported;
        EXPECT_EQ(sim::NativeCodePage(), 1251u) << "a refused code page leaves the current one";
    }
    sim::Reset();
    EXPECT_EQ(sim::NativeCodePage(), 1252u);
    EXPECT_EQ(Translate(OS_TRANSLATE_LMBCS_TO_NATIVE, sim::Utf8ToLmbcs("\xD0\x94\xC3\xA9")), "?\xE9");
}

// Output stops at the room given, never inside a double-byte character, with a terminator
// after it when there is room for one.
TEST_F(NativeCodePageSetting, DoubleByteOutputStopsOnACharacterBoundary) {
    ASSERT_TRUE(sim::SetNativeCodePage(932));
    const std::string lmbcs = sim::Utf8ToLmbcs("a\xE6\x97\xA5\xE6\x9C\xAC");  // a日本
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(OSTranslate(OS_TRANSLATE_LMBCS_TO_NATIVE, lmbcs.data(), static_cast<WORD>(lmbcs.size()), out, 4), 3);
    EXPECT_EQ(std::string(out, 4), std::string("a\x93\xFA\0", 4));
    const std::string native = "a\x93\xFA\x96\x7B";
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(OSTranslate(OS_TRANSLATE_NATIVE_TO_LMBCS, native.data(), 5, out, 3), 1) << "日 takes three LMBCS bytes";
    EXPECT_EQ(std::string(out, 3), std::string("a\0x", 3));
    EXPECT_EQ(sim::LmbcsToUtf8(Translate(OS_TRANSLATE_NATIVE_TO_LMBCS, native, 6)), "a\xE6\x97\xA5");
}

// Bytes a code page does not define read as U+FFFD, one per byte, and the text goes on after
// them; Windows-1252's unassigned bytes read as the C1 controls, as Windows reads them.
TEST_F(NativeCodePageSetting, UndefinedNativeBytesReadAsReplacementCharacters) {
    struct Row {
        unsigned codePage;
        std::string native, utf8;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Row rows[] = {
        {932, "a\x81", "a" + fffd},                 // a lead byte at the end, without its trail byte
        {932, "\x81 b\x93\xFA", fffd + " b\xE6\x97\xA5"},  // a lead byte before a byte no trail byte can be
        {936, "\xFF" "c", fffd + "c"},
        {1253, "\xAA" "d", fffd + "d"},
        {1252, "\x81" "e", "\xC2\x81" "e"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(sim::SetNativeCodePage(row.codePage));
        EXPECT_EQ(sim::LmbcsToUtf8(Translate(OS_TRANSLATE_NATIVE_TO_LMBCS, row.native)), row.utf8)
            << "code page " << row.codePage;
    }
}

}  // namespace
