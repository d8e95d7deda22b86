#pragma once

#include "HalfBand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Takes a stereo signal at 88.2 kHz and above down to the rate the audible band just fits in
// (halving it while the result stays at 44 kHz or more: 96 and 192 kHz become 48 kHz, 88.2 and
// 176.4 kHz become 44.1 kHz) and back up. A shifter works on the reduced signal: nothing above
// 20 kHz is shifted anyway, and at the reduced rate its frames cost what they do at 48 kHz.
//
// Going down and coming back up delay the audible band by exactly `delay()` samples of the full
// rate, and by a few more (`padding`) so that the whole delay with the reduced shifter's own
// can be made exactly what it must be. Every full-rate sample in gives one out.
class RateReduction
{
public:
    static constexpr int maxChannels = 2;
    static constexpr double lowestReducedRate = 44000.0;

    // For a signal at `sampleRate` in calls of at most `maxChunk` samples; `padding` full-rate
    // samples of delay are added on the way in.
    void prepare (double sampleRate, int maxChunk, int padding);
    void reset() noexcept;
    // Places a reduction at rest (just reset, or fed only silence since) on a clock others
    // share: its next sample is number `nextSample` of it. Its reduced samples then fall on
    // the clock's multiples of factor() whenever it started, so reductions started at
    // different times make their reduced samples at the same instants, and what they make can
    // be summed and brought back up once.
    void startAt (std::int64_t nextSample) noexcept;

    int halvings() const { return (int) designs.size(); }
    int factor() const { return 1 << halvings(); }
    // The delay of going down and back up, without the padding.
    int delay() const { return filterDelay; }
    // How many reduced samples the `count` samples from `nextSample` of the clock on make.
    int reducedCount (std::int64_t nextSample, int count) const noexcept;

    // Halves channel c's `count` samples down to the reduced rate into `reduced` (room for
    // count / factor + 1); returns how many it wrote.
    int reduce (int c, const float* input, int count, float* reduced) noexcept;
    // Brings channel c's `count` reduced samples back up and writes the next `wanted` full-rate
    // samples to `output`: as many as went into the matching reduce(). The few made ahead
    // are kept for the next call.
    void restore (int c, const float* reduced, int count, float* output, int wanted) noexcept;

    std::size_t bytes() const;

private:
    std::vector<HalfBandDesign> designs;  // from the full rate down
    std::array<std::vector<RateHalver>, maxChannels> halvers;
    std::array<std::vector<RateDoubler>, maxChannels> doublers;
    std::array<std::vector<float>, maxChannels> delayed, ahead;
    std::array<int, maxChannels> aheadCount {};
    std::vector<float> stepA, stepB;
    int padding = 0;
    int filterDelay = 0;
};
