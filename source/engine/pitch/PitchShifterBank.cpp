#include "PitchShifterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// A shifter keeps running this long after its last input, so its tail is heard in full.
constexpr int ringOutBeyondLatency = 1024;

// Where in the frame interval shifter k completes its frames: golden-ratio steps, so that any
// set of neighbouring pitches lands on well separated phases.
int completionPhaseOf (int k, int interval)
{
    constexpr double goldenFraction = 0.6180339887498949;
    const double turns = k * goldenFraction;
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
    for (int k = 0; k < numShifters; ++k)
    {
        if (fed[(size_t) k])
        {
            if (runOn[(size_t) k] <= 0)
                startShifter (k);
            runOn[(size_t) k] = latencySamples + ringOutBeyondLatency;
        }
        fed[(size_t) k] = false;
        if (runOn[(size_t) k] <= 0)
            continue;

        float* in[PitchShifter::numChannels];
        for (int c = 0; c < PitchShifter::numChannels; ++c)
            in[c] = inputs.data() + ((size_t) k * PitchShifter::numChannels + (size_t) c) * chunkSize;
        float* out[PitchShifter::numChannels] = { output[0].data(), output[1].data() };
        shifters[(size_t) k].process (in, out, length);

        for (int c = 0; c < std::min (channels, (int) PitchShifter::numChannels); ++c)
            for (int m = 0; m < length; ++m)
                wet[c][start + m] += out[c][m];
        for (float* channel : in)
            std::fill (channel, channel + length, 0.0f);

        runOn[(size_t) k] -= length;
        if (runOn[(size_t) k] <= 0)
        {
            needsClearing[(size_t) k] = true;
            runOn[(size_t) k] = 0;
        }
    }
    clearOneSilentShifter();
    samplesRendered += length;
}

std::size_t PitchShifterBank::memoryBytes() const
{
    std::size_t bytes = inputs.capacity() * sizeof (float) + sizeof (*this) + (work != nullptr ? work->bytes() : 0);
    for (const auto& shifter : shifters)
        bytes += shifter.memoryBytes();
    return bytes;
}
