#pragma once

#include "CharacterProfile.h"
#include "pitch/PitchShifterBank.h"

#include <array>
#include <vector>

// What the later repeats drawn at one pitch send to that pitch's shifter, side by side. Past a
// chain's first repeat the character is one fixed linear filter, and everything after it (the
// colour's blend, the tape's gain) is common to every repeat, so the repeats' reads are summed
// at their levels and filtered once per pitch and side rather than once per repeat. A level
// that moves within a block then ramps before the filter instead of after it: the same ramp
// through the same gentle filter. First repeats saturate, so they are filtered on their own.
class PitchFeeds
{
public:
    static constexpr int chunkSize = PitchShifterBank::chunkSize;

    PitchFeeds();
    void reset() noexcept;

    // The sum for `semitones` (not 0) on `channel` in this chunk, to add reads into at their
    // levels; silent until the first repeat of the chunk asks for it.
    float* gather (int semitones, int channel, int length) noexcept;

    // Filters every sum gathered in this chunk, scales it by `gains` and adds it into its
    // shifter's input. A sum left ungathered starts again from rest when it is next gathered.
    void deliver (PitchShifterBank& bank, int length, int mode, const float* colours, const float* gains,
                  const CharacterProfile& active, const CharacterProfile& colourProfile) noexcept;

private:
    static constexpr int numFeeds = PitchShifterBank::numShifters * PitchShifter::numChannels;
    static int feedOf (int semitones, int channel) noexcept;

    std::vector<float> sums;  // numFeeds x chunkSize
    std::array<bool, numFeeds> gathered {};
    std::array<bool, numFeeds> gatheredBefore {};
    std::array<CharacterMemory, numFeeds> memory {};
    std::array<CharacterMemory, numFeeds> colourMemory {};
    std::array<float, chunkSize> filtered {};
    std::array<float, chunkSize> scratch {};
};
