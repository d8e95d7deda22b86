#include "PitchShifterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// A shifter keeps running after its last input until its tail has been heard in full: the last
// frame that holds any of the input reaches up to a block past it (its frames are up to a
// block long) and is heard one latency (a block) later. The margin covers the filters that
// bring a reduced rate back up.
constexpr int ringOutMargin = 1024;

// Where in the frame interval shifter k completes its frames: golden-ratio steps, so that any
// set of neighbouring pitches lands on well separated phases.
int completionPhaseOf (int k, int interval)
{
    constexpr double goldenFraction = 0.6180339887498949;
    const double turns = k * goldenFraction;
    // Keeps the fraction of the turns, so the result lies in [0, interval). With an interval of
    // 720, k = 1 gives 444 and k = 2 (1.236 turns) gives 169.
    return (int) ((turns - std::floor (turns)) * interval);
}
} // namespace

void PitchShifterBank::prepare (double sampleRate)
{
    if (sampleRate != configuredRate)
    {
        const int block = (int) (0.06 * sampleRate);
        const int interval = (int) (0.015 * sampleRate);
        work = std::make_unique<ShifterWork> (PitchShifter::frameSize (block));
        for (int k = 0; k < numShifters; ++k)
            shifters[(size_t) k].configure (block, interval, std::pow (2.0, (k - maxShift) / 12.0), work.get());
        latencySamples = shifters[0].inputLatency() + shifters[0].outputLatency();
        reducing = shifters[0].reduces();
        restoring.prepare (reducing ? sampleRate : 0.0, chunkSize, 0);
        inputs.assign ((size_t) numShifters * PitchShifter::numChannels * chunkSize, 0.0f);
        configuredRate = sampleRate;
    }
    reset();
}

void PitchShifterBank::reset() noexcept
{
    for (auto& shifter : shifters)
        shifter.reset();
    std::fill (inputs.begin(), inputs.end(), 0.0f);
    runOn.fill (0);
    fed.fill (false);
    needsClearing.fill (false);
    samplesRendered = 0;
    restoringBefore = false;
}

// A shifter starting anew counts its frame phase from now, so it keeps its place among the
// others whenever it starts.
void PitchShifterBank::startShifter (int k) noexcept
{
    auto& shifter = shifters[(size_t) k];
    if (needsClearing[(size_t) k])
    {
        shifter.reset();
        needsClearing[(size_t) k] = false;
    }
    const int interval = shifter.frameInterval();
    const auto sinceStart = (int) (samplesRendered % interval);
    shifter.setFramePhase ((completionPhaseOf (k, interval) - sinceStart + interval) % interval);
    shifter.alignReduction (samplesRendered);
}

void PitchShifterBank::clearOneSilentShifter() noexcept
{
    for (int k = 0; k < numShifters; ++k)
        if (needsClearing[(size_t) k])
        {
            shifters[(size_t) k].reset();
            needsClearing[(size_t) k] = false;
            return;
        }
}

float* PitchShifterBank::input (int semitones, int channel) noexcept
{
    const int k = std::clamp (semitones, -maxShift, maxShift) + maxShift;
    fed[(size_t) k] = true;
    return inputs.data() + ((size_t) k * PitchShifter::numChannels + (size_t) channel) * chunkSize;
}

void PitchShifterBank::renderChunk (float* const* wet, int channels, int start, int length) noexcept
{
    const int reducedLength = reducing ? restoring.reducedCount (samplesRendered, length) : 0;
    bool anyRan = false;
    for (int k = 0; k < numShifters; ++k)
    {
        if (fed[(size_t) k])
        {
            if (runOn[(size_t) k] <= 0)
                startShifter (k);
            runOn[(size_t) k] = 2 * latencySamples + ringOutMargin;
        }
        fed[(size_t) k] = false;
        if (runOn[(size_t) k] <= 0)
            continue;

        float* in[PitchShifter::numChannels];
        for (int c = 0; c < PitchShifter::numChannels; ++c)
            in[c] = inputs.data() + ((size_t) k * PitchShifter::numChannels + (size_t) c) * chunkSize;
        auto& shifter = shifters[(size_t) k];
        if (reducing)
        {
            if (! anyRan)
                for (auto& sum : reducedSum)
                    std::fill (sum.begin(), sum.begin() + reducedLength, 0.0f);
            shifter.processLeavingReduced (in, length);
            for (int c = 0; c < PitchShifter::numChannels; ++c)
            {
                const float* shifted = shifter.reducedOutput (c);
                for (int m = 0; m < reducedLength; ++m)
                    reducedSum[(size_t) c][(size_t) m] += shifted[m];
            }
        }
        else
        {
            float* out[PitchShifter::numChannels] = { output[0].data(), output[1].data() };
            shifter.process (in, out, length);
            for (int c = 0; c < std::min (channels, (int) PitchShifter::numChannels); ++c)
                for (int m = 0; m < length; ++m)
                    wet[c][start + m] += out[c][m];
        }
        anyRan = true;
        for (float* channel : in)
            std::fill (channel, channel + length, 0.0f);

        runOn[(size_t) k] -= length;
        if (runOn[(size_t) k] <= 0)
        {
            needsClearing[(size_t) k] = true;
            runOn[(size_t) k] = 0;
        }
    }
    if (anyRan && reducing)
        restoreSum (wet, channels, start, length, reducedLength);
    restoringBefore = anyRan && reducing;
    clearOneSilentShifter();
    samplesRendered += length;
}

// A shifter runs on long enough after its output ends that the sum ends in more silence than the
// filters bringing it back up hold: they can stop with the last shifter and start over from
// rest, on the clock, with the next.
void PitchShifterBank::restoreSum (float* const* wet, int channels, int start, int length, int reducedLength) noexcept
{
    if (! restoringBefore)
        restoring.startAt (samplesRendered);
    for (int c = 0; c < PitchShifter::numChannels; ++c)
    {
        float* restored = output[(size_t) c].data();
        restoring.restore (c, reducedSum[(size_t) c].data(), reducedLength, restored, length);
        if (c < channels)
            for (int m = 0; m < length; ++m)
                wet[c][start + m] += restored[m];
    }
}

std::size_t PitchShifterBank::memoryBytes() const
{
    std::size_t bytes = inputs.capacity() * sizeof (float) + sizeof (*this) + restoring.bytes()
                        + (work != nullptr ? work->bytes() : 0);
    for (const auto& shifter : shifters)
        bytes += shifter.memoryBytes();
    return bytes;
}
