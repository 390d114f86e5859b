/*
 * Tests the caption list-text helpers through parameterised gtest suites. Each case struct holds
 * UTF-16 literals, and each TEST_P compares the helper's result with the expected literal turned
 * into a QString. nextNumberPrefix continues from the largest number that starts a line before the
 * cursor, applyListMode rewrites every line's marker, and cleanedForCommit trims only trailing
 * empty list items.
 */
#include "canvas/CaptionListText.h"

#include <gtest/gtest.h>

using namespace markora;
using namespace markora::captionlist;

namespace {

struct PrefixCase {
    const char16_t* before;
    const char16_t* expected;
};

class NextNumberPrefix : public ::testing::TestWithParam<PrefixCase> {};

struct ModeCase {
    const char16_t* text;
    CaptionListMode mode;
    const char16_t* expected;
};

class ApplyListMode : public ::testing::TestWithParam<ModeCase> {};

struct CleanCase {
    const char16_t* text;
    const char16_t* expected;
};

class CleanedForCommit : public ::testing::TestWithParam<CleanCase> {};

} // namespace

TEST_P(NextNumberPrefix, ContinuesAfterTheLargestNumberBeforeTheCursor) {
    EXPECT_EQ(nextNumberPrefix(GetParam().before), QString::fromUtf16(GetParam().expected));
}

// Only lines that begin directly with digits and a dot count, so an indented item or "12x." is
// ignored, while "9.x" and "7." count; leading zeros are read as a number, so 007 gives 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextNumberPrefix,
    ::testing::Values(PrefixCase{u"", u"1. "}, PrefixCase{u"1. a\n2. b", u"3. "},
                      PrefixCase{u"3. c\n1. a", u"4. "}, PrefixCase{u"7.", u"8. "},
                      PrefixCase{u"plain\n 5. indented", u"1. "},
                      PrefixCase{u"12x. no\n9.x", u"10. "}, PrefixCase{u"007. a", u"8. "},
                      PrefixCase{u"99. a", u"100. "},
                      // Past every fixed-width integer: still exact.
                      PrefixCase{u"9223372036854775807. a", u"9223372036854775808. "},
                      PrefixCase{u"99999999999999999999999999999999. a\n2. b",
                                 u"100000000000000000000000000000000. "},
                      PrefixCase{u"18446744073709551616. a\n18446744073709551615. b",
                                 u"18446744073709551617. "}));

TEST(ListNewline, DependsOnTheMode) {
    EXPECT_EQ(listNewline(CaptionListMode::none, u"1. a"), u"\n");
    EXPECT_EQ(listNewline(CaptionListMode::bullet, u"1. a"), u"\n• ");
    EXPECT_EQ(listNewline(CaptionListMode::numbered, u"1. a\n2. b"), u"\n3. ");
}

TEST_P(ApplyListMode, ReplacesEveryLinesMarker) {
    EXPECT_EQ(applyListMode(GetParam().text, GetParam().mode),
              QString::fromUtf16(GetParam().expected));
}

// Existing markers of either kind are stripped before the new one is added, an empty line still
// gets its number and an empty text gets one marker; "12.x" and "-- y" are not markers, so they
// stay as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyListMode,
    ::testing::Values(ModeCase{u"1. a\n2. b", CaptionListMode::bullet, u"• a\n• b"},
                      ModeCase{u"• a\n• b", CaptionListMode::none, u"a\nb"},
                      ModeCase{u"a\n\nc", CaptionListMode::numbered, u"1. a\n2. \n3. c"},
                      ModeCase{u"• a\n7. b\nc", CaptionListMode::numbered, u"1. a\n2. b\n3. c"},
                      ModeCase{u"", CaptionListMode::bullet, u"• "},
                      ModeCase{u"12.x\n-- y", CaptionListMode::bullet, u"• 12.x\n• -- y"}));

TEST_P(CleanedForCommit, DropsOnlyTrailingEmptyListItems) {
    EXPECT_EQ(cleanedForCommit(GetParam().text), QString::fromUtf16(GetParam().expected));
}

// An item counts as empty only when nothing but whitespace follows its marker, and such a trailing
// item goes together with the newline before it. A plain trailing newline, text made only of
// whitespace, or an empty item followed by a filled one is kept as it is.
INSTANTIATE_TEST_SUITE_P(Cases, CleanedForCommit,
                         ::testing::Values(CleanCase{u"• a\n• ", u"• a"},
                                           CleanCase{u"1. a\n2. \n3. ", u"1. a"},
                                           CleanCase{u"• ", u""}, CleanCase{u"  •\t", u""},
                                           CleanCase{u"a\n", u"a\n"}, CleanCase{u"   ", u"   "},
                                           CleanCase{u"• \n• b", u"• \n• b"},
                                           CleanCase{u"2.x", u"2.x"}, CleanCase{u"a\n\n• ", u"a\n"},
                                           CleanCase{u" a \n", u" a \n"}));
