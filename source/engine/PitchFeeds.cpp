/*
 * Sums repeats by pitch and side so that each sum is filtered once. In each chunk, gather hands
 * out a buffer to add reads into, then deliver filters the gathered sums and adds them to the
 * shifters' inputs. Two flags per feed decide when its buffer is cleared and its filter memory
 * restarts.
 */
#include "PitchFeeds.h"

#include <algorithm>

namespace
{
// Any repeat index past the first selects the later repeats' filter.
constexpr int laterRepeat = 1;
} // namespace

PitchFeeds::PitchFeeds()
    : sums ((std::size_t) numFeeds * chunkSize, 0.0f)
{
}

void PitchFeeds::reset() noexcept
{
    // The sums may keep old samples, since the next gather clears what it hands out.
    gathered.fill (false);
    gatheredBefore.fill (false);
    memory = {};
    colourMemory = {};
}

int PitchFeeds::feedOf (int semitones, int channel) noexcept
{
    // Shifts beyond the range share the end feed; deliver inverts this index with / and %.
    const int k = std::clamp (semitones, -PitchShifterBank::maxShift, PitchShifterBank::maxShift) + PitchShifterBank::maxShift;
    return k * PitchShifter::numChannels + channel;
}

float* PitchFeeds::gather (int semitones, int channel, int length) noexcept
{
    const auto feed = (std::size_t) feedOf (semitones, channel);
    float* sum = sums.data() + feed * chunkSize;
    if (! gathered[feed])
    {
        gathered[feed] = true;
        // Only `length` samples are cleared, so deliver must not use a longer length for this
        // chunk.
        std::fill (sum, sum + length, 0.0f);
        if (! gatheredBefore[feed])
        {
            memory[feed] = {};
            colourMemory[feed] = {};
        }
    }
    return sum;
}

void PitchFeeds::deliver (PitchShifterBank& bank, int length, int mode, const float* colours, const float* gains,
                          const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept
{
    for (int feed = 0; feed < numFeeds; ++feed)
    {
        const auto f = (std::size_t) feed;
        // Copied before the skip, so one idle chunk makes the next gather clear the filter
        // memories.
        gatheredBefore[f] = gathered[f];
        if (! gathered[f])
            continue;
        gathered[f] = false;

        applyCharacterAndColourToChunk (sums.data() + f * chunkSize, filtered.data(), scratch.data(), length,
                                        memory[f], colourMemory[f], laterRepeat, mode, colours, active, colourProfile);
        const int channel = feed % PitchShifter::numChannels;
        const int semitones = feed / PitchShifter::numChannels - PitchShifterBank::maxShift;
        float* input = bank.input (semitones, channel);
        for (int m = 0; m < length; ++m)
            input[m] += filtered[(size_t) m] * gains[m];
    }
}
