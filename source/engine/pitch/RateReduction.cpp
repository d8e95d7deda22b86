#include "RateReduction.h"

#include <algorithm>

void RateReduction::prepare (double sampleRate, int maxChunk, int newPadding)
{
    designs.clear();
    filterDelay = 0;
    for (double rate = sampleRate; rate / 2.0 >= lowestReducedRate; rate /= 2.0)
    {
        designs.emplace_back (rate);
        // A halving and its doubling each delay by the design's delay at the stage's higher rate.
        filterDelay += 2 * designs.back().delay() * (int) (sampleRate / rate + 0.5);
    }
    padding = newPadding;
    for (int c = 0; c < maxChannels; ++c)
    {
        halvers[(size_t) c].assign (designs.size(), {});
        doublers[(size_t) c].assign (designs.size(), {});
        int length = maxChunk;
        for (size_t s = 0; s < designs.size(); ++s)
        {
            halvers[(size_t) c][s].prepare (designs[s], length);
            length = length / 2 + 1;
        }
        for (size_t s = designs.size(); s-- > 0;)
        {
            doublers[(size_t) c][s].prepare (designs[s], length);
            length *= 2;
        }
        delayed[(size_t) c].assign ((size_t) (padding + maxChunk), 0.0f);
        ahead[(size_t) c].assign ((size_t) (maxChunk + 2 * factor()), 0.0f);
    }
    stepA.assign ((size_t) maxChunk + 2 * (size_t) factor(), 0.0f);
    stepB.assign (stepA.size(), 0.0f);
    reset();
}

namespace
{
std::int64_t samplesUpTo (std::int64_t sample, std::int64_t step) noexcept
{
    return (sample + step - 1) / step;
}
} // namespace

void RateReduction::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        for (auto& h : halvers[(size_t) c])
            h.reset();
        for (auto& d : doublers[(size_t) c])
            d.reset();
        std::fill (delayed[(size_t) c].begin(), delayed[(size_t) c].end(), 0.0f);
        std::fill (ahead[(size_t) c].begin(), ahead[(size_t) c].end(), 0.0f);
        aheadCount[(size_t) c] = 0;
    }
}

// Nothing is cleared: a reduction at rest holds only silence, and many shifters may start in
// one block.
void RateReduction::startAt (std::int64_t nextSample) noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        // Stage s outputs on the clock's multiples of 2^(s + 1): its next input is the first
        // multiple of 2^s from `nextSample` on, and it is odd-numbered when that is an odd one.
        for (size_t s = 0; s < halvers[(size_t) c].size(); ++s)
            halvers[(size_t) c][s].setNextOdd (samplesUpTo (nextSample, std::int64_t { 1 } << s) % 2 == 1);
        // The samples before the next multiple belong to a reduced sample made before the
        // start: silence, already made.
        aheadCount[(size_t) c] = (int) (samplesUpTo (nextSample, factor()) * factor() - nextSample);
    }
}

int RateReduction::reducedCount (std::int64_t nextSample, int count) const noexcept
{
    return (int) (samplesUpTo (nextSample + count, factor()) - samplesUpTo (nextSample, factor()));
}

int RateReduction::reduce (int c, const float* input, int count, float* reduced) noexcept
{
    // The padding first: a line of `padding` samples ahead of this call's.
    auto& line = delayed[(size_t) c];
    std::copy (input, input + count, line.begin() + padding);
    const float* from = line.data();
    int length = count;
    for (size_t s = 0; s < designs.size(); ++s)
    {
        float* to = s + 1 == designs.size() ? reduced : (s % 2 == 0 ? stepA.data() : stepB.data());
        length = halvers[(size_t) c][s].process (from, length, to);
        from = to;
    }
    std::copy (line.begin() + count, line.begin() + count + padding, line.begin());
    return length;
}

void RateReduction::restore (int c, const float* reduced, int count, float* output, int wanted) noexcept
{
    auto& made = ahead[(size_t) c];
    int& madeCount = aheadCount[(size_t) c];
    const float* from = reduced;
    int length = count;
    for (size_t s = designs.size(); s-- > 0;)
    {
        float* to = s == 0 ? made.data() + madeCount : (s % 2 == 0 ? stepA.data() : stepB.data());
        doublers[(size_t) c][s].process (from, length, to);
        length *= 2;
        from = to;
    }
    madeCount += length;
    const int given = std::min (wanted, madeCount);
    std::copy (made.begin(), made.begin() + given, output);
    std::fill (output + given, output + wanted, 0.0f);
    std::copy (made.begin() + given, made.begin() + madeCount, made.begin());
    madeCount -= given;
}

std::size_t RateReduction::bytes() const
{
    std::size_t total = (stepA.capacity() + stepB.capacity()) * sizeof (float);
    for (int c = 0; c < maxChannels; ++c)
    {
        total += (delayed[(size_t) c].capacity() + ahead[(size_t) c].capacity()) * sizeof (float);
        for (const auto& h : halvers[(size_t) c])
            total += h.bytes();
        for (const auto& d : doublers[(size_t) c])
            total += d.bytes();
    }
    for (const auto& d : designs)
        total += d.sideTaps.capacity() * sizeof (float);
    return total;
}
