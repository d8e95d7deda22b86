#include "engine/SteppedRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Every sample read in fours equals the same read made one sample at a time, wherever the
// chunk sits in its segment and however its delay moves across whole samples.
TEST (SteppedRead, FoursReadAsSingleSamplesDo)
{
    constexpr int chunk = 64;
    constexpr int segmentLength = 301;
    std::vector<float> segment (segmentLength);
    for (int i = 0; i < segmentLength; ++i)
        segment[(size_t) i] = std::sin (0.37f * (float) i) + 0.01f * (float) i;

    struct Case
    {
        const char* what;
        int first;
        double delay, slope;  // the delay at sample 0, and its change per sample
    };
    const Case cases[] = {
        { "in the middle, a steady delay", 150, 20.25, 0.0 },
        { "across the segment's start", 10, 40.5, 0.0 },
        { "across the segment's end", 280, 3.75, 0.0 },
        { "a delay sweeping across whole samples", 200, 30.0, 0.13 },
        { "a falling delay, near the write position", 100, 12.0, -0.15 },
        { "the chunk's first sample past the end", 300 + 50, 60.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        ReadSteps<chunk> steps;
        for (int m = 0; m < chunk; ++m)
            steps.set (m, c.delay + c.slope * m);

        std::vector<float> read (chunk);
        readSteps (segment.data(), segmentLength, c.first, steps, chunk - 3, read.data());
        for (int m = 0; m < chunk - 3; ++m)
        {
            int v = c.first + m - steps.samplesBack[(size_t) m];
            v = (v % segmentLength + segmentLength) % segmentLength;
            const float expected = readStep (segment.data(), segmentLength, v, steps.weights[0][(size_t) m], steps.weights[1][(size_t) m],
                                             steps.weights[2][(size_t) m], steps.weights[3][(size_t) m]);
            ASSERT_FLOAT_EQ (read[(size_t) m], expected) << c.what << ", sample " << m;
        }
    }
}
