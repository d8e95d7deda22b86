/*
 * Carries samples and level frames from the audio thread to the displays through ring buffers. The
 * JUCE fifo only hands out index ranges, while the data lies in a heap array beside it. A range
 * can wrap past the array's end, so bulk transfers copy two blocks. The scoped objects advance the
 * fifo when they are destroyed, so copying has to happen while they are alive.
 */
#include "DisplayFeed.h"

AnalyserFifo::AnalyserFifo() : storage (std::make_unique<Storage>()) {}

void AnalyserFifo::push (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // When space is short, the start of the block is kept and its end is lost.
    const int count = std::min (fifo.getFreeSpace(), numSamples);
    if (count <= 0)
        return;

    // Runs on across both copies, so the second continues in the input where the first stopped.
    int offset = 0;
    const auto scope = fifo.write (count);
    const auto copy = [&] (int start, int size)
    {
        for (int i = 0; i < size; ++i, ++offset)
            storage->samples[start + i] = numChannels == 2 ? 0.5f * (channels[0][offset] + channels[1][offset])
                                                           : channels[0][offset];
    };
    copy (scope.startIndex1, scope.blockSize1);
    copy (scope.startIndex2, scope.blockSize2);
}

int AnalyserFifo::pull (float* destination, int maxSamples) noexcept
{
    const auto scope = fifo.read (std::min (maxSamples, fifo.getNumReady()));
    std::copy (storage->samples + scope.startIndex1, storage->samples + scope.startIndex1 + scope.blockSize1, destination);
    std::copy (storage->samples + scope.startIndex2, storage->samples + scope.startIndex2 + scope.blockSize2,
               destination + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}

LevelFrameFifo::LevelFrameFifo() : frames (new LevelFrame[(size_t) capacity]) {}

void LevelFrameFifo::publish() noexcept
{
    // A full queue loses the new frame and keeps those still waiting.
    if (fifo.getFreeSpace() <= 0)
        return;

    const auto scope = fifo.write (1);
    frames[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = current;
}

int LevelFrameFifo::pull (LevelFrame* destination, int maxFrames) noexcept
{
    const auto scope = fifo.read (std::min (maxFrames, fifo.getNumReady()));
    std::copy (frames.get() + scope.startIndex1, frames.get() + scope.startIndex1 + scope.blockSize1, destination);
    std::copy (frames.get() + scope.startIndex2, frames.get() + scope.startIndex2 + scope.blockSize2, destination + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}
