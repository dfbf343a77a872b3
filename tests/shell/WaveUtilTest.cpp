/*
 * Checks the two jobs of TWaveUtil: turning a zone table into an upper and a lower line, and
 * reading single samples of a wave as X or Y values. The zone tests build tables whose numbers
 * tell half and point apart, then look at what was copied, cut off or cleared. The value tests
 * give each channel its own offset, so a mixed-up channel shows. Bad counts and indexes must lead
 * to zeros.
 */
#include "WaveUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Every slot is filled whatever the counts say, so a zero beyond the count in a result proves that
// copying stopped there. Lower point 4, for example, has stroke 1004 and load 1004.5.
STZONETABLEPC Table(int upperCount, int lowerCount)
{
    STZONETABLEPC t;
    std::memset(&t, 0, sizeof(t));
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < ZONE_POINT_MAX; ++p) {
            t.Half[h][p].Stroke = float(h * 1000 + p);
            t.Half[h][p].Load = float(h * 1000 + p) + 0.5f;
        }
    t.Count[0] = int16_t(upperCount);
    t.Count[1] = int16_t(lowerCount);
    return t;
}

// Compares raw bytes, any padding included, so the pair has to be cleared as a whole.
bool AllZero(const STZONEPAIR &pair)
{
    const auto *b = reinterpret_cast<const unsigned char *>(&pair);
    return std::all_of(b, b + sizeof(pair), [](unsigned char c) { return c == 0; });
}

} // namespace

TEST(WaveUtilZone, EitherCountZeroGivesEmptyPair)
{
    TWaveUtil util;
    for (auto counts : {std::pair{10, 0}, std::pair{0, 10}, std::pair{0, 0}, std::pair{-3, 5}}) {
        STZONEPAIR pair;
        // The 0x77 filling makes sure that the zeros come from the call, which must clear the pair
        // even when it returns false.
        std::memset(&pair, 0x77, sizeof(pair));
        EXPECT_FALSE(util.ZoneTableToLines(Table(counts.first, counts.second), pair));
        EXPECT_TRUE(AllZero(pair));
    }
}

TEST(WaveUtilZone, HalfZeroIsUpperAndPointsSwapToLoadStroke)
{
    TWaveUtil util;
    STZONEPAIR pair;
    ASSERT_TRUE(util.ZoneTableToLines(Table(3, 5), pair));
    EXPECT_EQ(pair.Upper.Count, 3);
    EXPECT_EQ(pair.Lower.Count, 5);
    EXPECT_FLOAT_EQ(pair.Upper.Point[2].Stroke, 2.0f);
    EXPECT_FLOAT_EQ(pair.Upper.Point[2].Load, 2.5f);
    EXPECT_FLOAT_EQ(pair.Lower.Point[4].Stroke, 1004.0f);
    EXPECT_FLOAT_EQ(pair.Lower.Point[4].Load, 1004.5f);
    // Points past the count stay zero.
    EXPECT_FLOAT_EQ(pair.Upper.Point[3].Stroke, 0.0f);
    EXPECT_FLOAT_EQ(pair.Lower.Point[5].Load, 0.0f);
}

TEST(WaveUtilZone, CountAboveSixtyFourCopiesSixtyFour)
{
    TWaveUtil util;
    STZONEPAIR pair;
    // Both counts exceed the limit and are cut separately. The last lower point kept is 63, with
    // stroke 1000 + 63.
    ASSERT_TRUE(util.ZoneTableToLines(Table(70, 300), pair));
    EXPECT_EQ(pair.Upper.Count, 64);
    EXPECT_EQ(pair.Lower.Count, 64);
    EXPECT_FLOAT_EQ(pair.Lower.Point[63].Stroke, 1063.0f);
}

TEST(WaveUtilValues, ChannelsAndRanges)
{
    // make_unique zeroes the whole wave, so samples beyond the ten filled below read as 0.
    auto wave = std::make_unique<VMKWAVE>();
    wave->SampleCount = 10;
    wave->SamplingInterval = 2;
    for (int i = 0; i < 10; ++i) {
        wave->Load[i] = 1.0f + i;
        wave->Stroke[i] = 2.0f + i;
        wave->Exp1[i] = 3.0f + i;
        wave->Exp2[i] = 4.0f + i;
    }
    TWaveUtil util;
    for (int i : {0, 5, 9})
        EXPECT_FLOAT_EQ(util.GetXValue(i, *wave, WAVE_CH_LOAD), 0.0f);
    // Time is index times interval: 5 * 2 = 10.
    EXPECT_FLOAT_EQ(util.GetXValue(5, *wave, WAVE_CH_TIME), 10.0f);
    EXPECT_FLOAT_EQ(util.GetXValue(5, *wave, WAVE_CH_STROKE), 7.0f);
    // Index 10 equals SampleCount and is already outside, as valid indexes run from 0 to 9.
    EXPECT_FLOAT_EQ(util.GetXValue(10, *wave, WAVE_CH_TIME), 0.0f);
    EXPECT_FLOAT_EQ(util.GetXValue(-1, *wave, WAVE_CH_STROKE), 0.0f);

    // Time has no Y value and yields 99999, but the index is checked first: index 10 gives 0
    // instead.
    EXPECT_FLOAT_EQ(util.GetYValue(5, *wave, WAVE_CH_TIME), 99999.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(10, *wave, WAVE_CH_TIME), 0.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(5, *wave, WAVE_CH_LOAD), 6.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(5, *wave, WAVE_CH_STROKE), 7.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(5, *wave, WAVE_CH_EXP1), 8.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(5, *wave, WAVE_CH_EXP2), 9.0f);

    // A damaged count never reads past the arrays.
    wave->SampleCount = 5000;
    // Index 1500 is below the false count of 5000, so the count alone would let it through.
    EXPECT_FLOAT_EQ(util.GetYValue(1500, *wave, WAVE_CH_LOAD), 0.0f);
    EXPECT_FLOAT_EQ(util.GetYValue(999, *wave, WAVE_CH_LOAD), 0.0f);
}
