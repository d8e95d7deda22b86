#include "engine/PitchFeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int chunk = 64;

std::vector<float> toneChunk (int chunkIndex, double frequency, double rate)
{
    std::vector<float> x (chunk);
    for (int m = 0; m < chunk; ++m)
        x[(size_t) m] = (float) std::sin (2.0 * 3.14159265358979323846 * frequency * (chunkIndex * chunk + m) / rate);
    return x;
}
} // namespace

// Later repeats at one pitch are filtered in their sum: while their levels hold, the shifter
// receives what filtering each on its own and adding them up would give, with the colour and
// the gain; each side and pitch keeps its own sum, and a sum left out for a chunk starts again
// from rest.
TEST (PitchFeeds, TheSumFilteredOnceIsTheRepeatsFilteredOneByOne)
{
    const double rate = 48000.0;
    const auto tape = makeCharacterProfile (tapeMode, rate);
    const auto colourProfile = makeCharacterProfile (tapeMode, rate);
    std::vector<float> colours (chunk, 0.3f), gains (chunk);
    for (int m = 0; m < chunk; ++m)
        gains[(size_t) m] = 1.0f + 0.001f * (float) m;

    PitchShifterBank bank;
    bank.prepare (rate);
    PitchFeeds feeds;
    CharacterMemory first, second, colourFirst, colourSecond;
    std::vector<float> scratch (chunk), a (chunk), b (chunk);
    const float levelA = 0.8f, levelB = 0.25f;

    for (int c = 0; c < 6; ++c)
    {
        const bool leftOut = c == 3;
        const auto x = toneChunk (c, 110.0, rate), y = toneChunk (c, 4000.0, rate);
        if (! leftOut)
        {
            float* sum = feeds.gather (5, 1, chunk);
            for (int m = 0; m < chunk; ++m)
                sum[m] += levelA * x[(size_t) m] + levelB * y[(size_t) m];
        }
        feeds.deliver (bank, chunk, tapeMode, colours.data(), gains.data(), tape, colourProfile);

        if (leftOut)
            first = second = colourFirst = colourSecond = {};
        else
        {
            applyCharacterAndColourToChunk (x.data(), a.data(), scratch.data(), chunk, first, colourFirst, 1, tapeMode,
                                            colours.data(), tape, colourProfile);
            applyCharacterAndColourToChunk (y.data(), b.data(), scratch.data(), chunk, second, colourSecond, 1, tapeMode,
                                            colours.data(), tape, colourProfile);
        }
        float* shifted = bank.input (5, 1);
        const float* otherSide = bank.input (5, 0);
        for (int m = 0; m < chunk; ++m)
        {
            const float expected = leftOut ? 0.0f : (levelA * a[(size_t) m] + levelB * b[(size_t) m]) * gains[(size_t) m];
            ASSERT_NEAR (shifted[m], expected, 2.0e-6f) << "chunk " << c << ", sample " << m;
            ASSERT_EQ (otherSide[m], 0.0f);
        }
        bank.renderChunk (nullptr, 0, 0, chunk);
    }
}
