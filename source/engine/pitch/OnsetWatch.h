#pragma once

#include "FrameShift.h"

#include <cstdint>

// Finds where notes start in the frames of one shifter and follows each while it is inside the
// frames, so that they can keep it in its place. A note out of silence, or one that at least
// doubles the frame's energy with a step of 15 dB or more, is found by where the level rises
// most. Both channels are watched as one, through their sum.
//
// A note that starts while others ring on, without doubling the energy, is left to the frames
// as they are: its partials grow into them and it arrives within a few milliseconds of its
// place, while turning the frames around it to place it would move the notes that ring on. So
// is a sound that grows more gently (a vowel after its consonant): placed, its phases would be
// broken at every syllable, and a voice shifted down would turn rough.
class OnsetWatch
{
public:
    void configure (int frameLength, int hop);
    void reset() noexcept;

    struct Verdict
    {
        FrameOnset onset;    // the onset inside this frame, from its centre
        bool found = false;  // it was found in this frame: what came before it is to be kept
        bool outOfSilence = false;  // nothing sounded before it
    };

    // Looks at the frame of `frameLength` samples from `first` of the channels' sum (a ring of
    // floats, `mask` its size minus one), whose windowed energy is `energy`.
    Verdict look (const float* ring, std::int64_t mask, std::int64_t first, double energy) noexcept;

private:
    int findRise (const float* ring, std::int64_t mask, std::int64_t first) const noexcept;

    int frameLength = 0;
    int hop = 0;
    double previousEnergy = 0.0;
    bool following = false;
    bool followedOutOfSilence = false;
    std::int64_t onsetAt = 0;  // the onset followed, in samples of the input
};
