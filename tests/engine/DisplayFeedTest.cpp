/*
 * Checks the queues that carry levels and audio to the display, and the time span it covers.
 * Producers add samples, complete entries become ready, and a full queue drops new data.
 */
#include "engine/DelayTiming.h"
#include "engine/DisplayFeed.h"

#include <gtest/gtest.h>

TEST (DisplayFeed, LevelFramesSpanBlocks)
{
    LevelFrameFifo feed;
    for (int i = 0; i < 100; ++i)
        feed.addSample ((float) i, -(float) i, 2);
    EXPECT_EQ (feed.ready(), 1);
    EXPECT_EQ (feed.samplesInCurrentFrame(), 36);

    LevelFrame frame;
    ASSERT_EQ (feed.pull (&frame, 1), 1);
    EXPECT_EQ (frame.minDry, 0.0f);
    EXPECT_EQ (frame.maxDry, 63.0f);
    EXPECT_EQ (frame.minWet, -63.0f);
    EXPECT_EQ (frame.transport, 2);
}

TEST (DisplayFeed, FullFifosDropWithoutWaiting)
{
    AnalyserFifo fifo;
    std::vector<float> left (40000, 1.0f), right (40000, 0.0f);
    const float* channels[] = { left.data(), right.data() };
    fifo.push (channels, 2, 40000);
    EXPECT_EQ (fifo.ready(), AnalyserFifo::capacity - 1);
    fifo.push (channels, 2, 100);
    EXPECT_EQ (fifo.ready(), AnalyserFifo::capacity - 1);

    std::vector<float> out (10);
    ASSERT_EQ (fifo.pull (out.data(), 10), 10);
    EXPECT_EQ (out[0], 0.5f);

    LevelFrameFifo frames;
    // This offers ten frames more than capacity (640 / 64), yet one slot fewer than capacity can
    // be filled.
    for (int i = 0; i < LevelFrameFifo::capacity * LevelFrameFifo::samplesPerFrame + 640; ++i)
        frames.addSample (0.0f, 0.0f, 1);
    EXPECT_EQ (frames.ready(), LevelFrameFifo::capacity - 1);
}

TEST (DisplayFeed, DisplaySpan)
{
    DelayTiming single;
    single.left = { 500.0, 1 };
    single.stereo = false;
    EXPECT_DOUBLE_EQ (single.displaySpanMs(), 750.0);

    DelayTiming pingPong;
    pingPong.left = { 300.0, 4 };
    pingPong.right = { 100.0, 4 };
    pingPong.pingPong = true;
    // The 800 matches alternating delays, 300 + 100 + 300 + 100, and the 50 is half the right
    // delay, as the single repeat above adds half of its 500.
    EXPECT_DOUBLE_EQ (pingPong.displaySpanMs(), 800.0 + 50.0);
}
