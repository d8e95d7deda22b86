#include "engine/DelayEngine.h"
#include "engine/DelayTiming.h"

#include <gtest/gtest.h>

#include <vector>

TEST (DelayEngine, SegmentsHoldTheLongestRepeatTheyCanNeed)
{
    DelayEngine engine;
    engine.prepare (48000.0);
    EXPECT_EQ (engine.segmentLength (0), 8 * 48000 + 2016 + 16);
    EXPECT_EQ (engine.segmentLength (3), 5 * 48000 + 2016 + 16);
    EXPECT_EQ (engine.segmentLength (63), 15000 + 2016 + 16);
}

TEST (DelayEngine, LoudRepeatsAreSoftLimited)
{
    DelayEngine engine;
    engine.prepare (48000.0);
    std::array<float, 128> flat {};
    flat.fill (1.0f);
    DelayTiming timing;
    timing.left = { 10.0, 1 };
    timing.right = { 10.0, 1 };
    const auto taps = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

    std::vector<float> loud (2000, 5.0f), outL (2000), outR (2000);
    const float* input[] = { loud.data(), loud.data() };
    float* wet[] = { outL.data(), outR.data() };
    engine.render (input, wet, 2, 2000, digitalMode, 480.0, 480.0, taps, 0.0f);
    EXPECT_GT (outL[1000], 1.99f);
    EXPECT_LE (outL[1000], 2.0f);
}

TEST (DelayEngine, MoreRepeatsJoinWithoutDisturbingTheRunningOnes)
{
    std::array<float, 128> flat {};
    flat.fill (1.0f);
    DelayTiming timing;
    timing.left = { 10.0, 4 };
    timing.stereo = false;
    const auto four = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);
    timing.left.repeats = 6;
    const auto six = timing.buildTaps (flat.data(), nullptr, nullptr, nullptr, false);

    // Two engines hear the same impulse; after 1000 samples one of them goes to 6 repeats.
    auto render = [&] (const TapList& second)
    {
        DelayEngine engine;
        engine.prepare (48000.0);
        std::vector<float> input (4000, 0.0f), output (4000, 0.0f);
        input[0] = 1.0f;
        for (int start : { 0, 1000 })
        {
            const float* in[] = { input.data() + start };
            float* wet[] = { output.data() + start };
            engine.render (in, wet, 1, start == 0 ? 1000 : 3000, digitalMode, 480.0, 480.0, start == 0 ? four : second, 0.0f);
        }
        return output;
    };
    const auto steady = render (four);
    const auto grown = render (six);

    // The new list positions held no level yet, so they ramp in across the 3000-sample block.
    for (int i = 0; i < 4000; ++i)
    {
        const float added = grown[(size_t) i] - steady[(size_t) i];
        const float expected = i == 2400 || i == 2880 ? (float) (i - 1000 + 1) / 3000.0f : 0.0f;
        EXPECT_FLOAT_EQ (added, expected) << i;
    }
    EXPECT_EQ (steady[1920], 1.0f);
}

TEST (DelayEngine, PitchedRepeatsArriveShiftedOnTime)
{
    GTEST_SKIP() << "pending: pitched repeats play unpitched until the pitch-shifter bank is in the engine";
}

TEST (DelayEngine, DelayMemoryFollowsTheSampleRate)
{
    // About 83.6 seconds of samples per channel at every rate.
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        DelayEngine engine;
        engine.prepare (rate);
        EXPECT_NEAR ((double) engine.delayLineSamples() / rate, 83.6, 0.1) << rate;
    }
}
