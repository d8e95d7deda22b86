/*
 * Keeps a row of pitch shifters a semitone apart and adds their output to the wet channels. A
 * caller fills the buffer that input() hands out for a shift, then renderChunk() runs the shifters
 * that were fed or are still ringing out. prepare() has to come first, as it sizes the inputs and
 * the FFT scratch memory the shifters share.
 */
#include "PitchShifterBank.h"

#include <algorithm>
#include <cmath>

namespace
{
// A shifter keeps running this long after its last input, so its tail is heard in full.
constexpr int ringOutBeyondLatency = 1024;
} // namespace

void PitchShifterBank::prepare (double sampleRate)
{
    if (sampleRate != configuredRate)
    {
        // At 48 kHz this gives a block of 2880 samples and an interval of 720.
        const int block = (int) (0.06 * sampleRate);
        const int interval = (int) (0.015 * sampleRate);
        // Sized before the shifters receive its address. One scratch serves them all because
        // renderChunk() runs them one after another.
        fftScratch = FftScratch (PitchShifter::largestFftSize (block));
        for (int k = 0; k < numShifters; ++k)
            shifters[(size_t) k].configure (block, interval, std::pow (2.0, (k - maxShift) / 12.0), &fftScratch);
        // The shifters share one block and interval, so the first one's latency stands for the
        // whole bank.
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
}

float* PitchShifterBank::input (int semitones, int channel) noexcept
{
    // A shift beyond the range lands on the outermost shifter. Asking for the buffer already marks
    // it as fed, whatever is then written.
    const int k = std::clamp (semitones, -maxShift, maxShift) + maxShift;
    fed[(size_t) k] = true;
    return inputs.data() + ((size_t) k * PitchShifter::numChannels + (size_t) channel) * chunkSize;
}

void PitchShifterBank::renderChunk (float* const* wet, int channels, int start, int length) noexcept
{
    for (int k = 0; k < numShifters; ++k)
    {
        if (fed[(size_t) k])
            runOn[(size_t) k] = latencySamples + ringOutBeyondLatency;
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
        // Emptied so the next chunk starts from zero; a shifter that is only ringing out is
        // thereby fed silence.
        for (float* channel : in)
            std::fill (channel, channel + length, 0.0f);

        runOn[(size_t) k] -= length;
        if (runOn[(size_t) k] <= 0)
        {
            shifters[(size_t) k].reset();
            runOn[(size_t) k] = 0;
        }
    }
}

std::size_t PitchShifterBank::memoryBytes() const
{
    std::size_t bytes = inputs.capacity() * sizeof (float) + sizeof (*this) + fftScratch.bytes();
    for (const auto& shifter : shifters)
        bytes += shifter.memoryBytes();
    return bytes;
}
