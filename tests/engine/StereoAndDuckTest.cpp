#include "engine/Ducker.h"
#include "engine/StereoWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> noise (int length, int seed)
{
    std::vector<float> v ((size_t) length);
    uint32_t state = (uint32_t) seed * 2654435761u + 1u;
    for (auto& x : v)
    {
        state = state * 1664525u + 1013904223u;
        x = (float) (state >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}
} // namespace

TEST (StereoWidth, WidthAndImager)
{
    StereoWidth width;
    width.prepare (48000.0);
    const auto a = noise (4800, 1), b = noise (4800, 2);

    // A new width ramps in across the block (from 100 % here), then holds: at 0 both
    // channels carry the mid.
    auto l = a, r = b;
    width.process (l.data(), r.data(), 4800, 0.0f, false);
    const auto sideShare = [&] (size_t i) { return (l[i] - r[i]) / (a[i] - b[i]); };
    EXPECT_NEAR (sideShare (0), 1.0f, 1.0e-3f);
    EXPECT_NEAR (sideShare (2400), 0.5f, 1.0e-3f);
    EXPECT_EQ (l[4799], r[4799]);
    for (int block = 0; block < 2; ++block)
    {
        l = a, r = b;
        width.process (l.data(), r.data(), 4800, 0.0f, false);
    }
    for (int i = 0; i < 4800; ++i)
    {
        EXPECT_FLOAT_EQ (l[(size_t) i], (a[(size_t) i] + b[(size_t) i]) * 0.5f);
        EXPECT_EQ (l[(size_t) i], r[(size_t) i]);
    }

    // A steady width of 100 % without imager: unchanged.
    for (int block = 0; block < 2; ++block)
    {
        l = a, r = b;
        width.process (l.data(), r.data(), 4800, 1.0f, false);
    }
    EXPECT_EQ (l, a);
    EXPECT_EQ (r, b);

    // Width 200 with imager on a mono source: the channels differ, the mono sum does not.
    StereoWidth imager;
    imager.prepare (48000.0);
    l = a, r = a;
    imager.process (l.data(), r.data(), 4800, 1.0f, true);
    l = a, r = a;
    imager.process (l.data(), r.data(), 4800, 2.0f, true);
    double difference = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        EXPECT_NEAR (l[(size_t) i] + r[(size_t) i], 2.0f * a[(size_t) i], 1.0e-6f);
        difference = std::max (difference, (double) std::abs (l[(size_t) i] - r[(size_t) i]));
    }
    EXPECT_GT (difference, 0.05);

    // Off again: no decorrelated signal, and the history starts over.
    l = a, r = a;
    imager.process (l.data(), r.data(), 4800, 2.0f, false);
    for (int i = 0; i < 4800; ++i)
        EXPECT_EQ (l[(size_t) i], r[(size_t) i]);
}

TEST (Ducker, ReductionLevels)
{
    struct Case { float dry; float amount; float expectedDb; };
    const Case cases[] = { { 0.5f, 1.0f, 30.0f }, { 1.0f, 0.5f, 18.0f }, { 0.01f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        Ducker ducker;
        ducker.prepare (48000.0);
        std::vector<float> dry (48000, c.dry), wet (48000, 1.0f);
        const float* dryChannels[] = { dry.data() };
        float* wetChannels[] = { wet.data() };
        ducker.process (dryChannels, wetChannels, 1, 48000, c.amount);
        EXPECT_NEAR (ducker.reductionDb(), c.expectedDb, 0.05f) << c.dry << " " << c.amount;
        EXPECT_NEAR (20.0f * std::log10 (wet.back()), -c.expectedDb, 0.05f);
    }

    // After the dry signal stops, the repeats recover and then pass bit for bit.
    Ducker ducker;
    ducker.prepare (48000.0);
    std::vector<float> loud (4800, 1.0f), silent (96000, 0.0f);
    auto wet = noise (96000, 3);
    const auto original = wet;
    const float* dryChannels[] = { loud.data() };
    float* wetChannels[] = { wet.data() };
    ducker.process (dryChannels, wetChannels, 1, 4800, 1.0f);
    dryChannels[0] = silent.data();
    ducker.process (dryChannels, wetChannels, 1, 96000, 1.0f);
    EXPECT_EQ (wet.back(), original.back());
}
