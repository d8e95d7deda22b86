#include "OnsetWatch.h"

#include "LevelRise.h"

#include <cmath>

namespace
{
// A frame whose energy grows this many times over the previous one's holds an onset.
constexpr double onsetEnergyJump = 2.0;
// The onset lies where the level rises most, compared over a quarter frame (15 ms) either
// side: longer than the period of a low note, so its waveform does not pass for a rise.
constexpr int onsetSpanParts = 4;
// A rise smaller than this (15 dB over the span) is a sound growing out of what already sounds,
// a vowel after its consonant or the frame filling with a sound already there: it is left to the
// frames as they are, whose phases then run on unbroken, and the voice stays a voice. A pluck, a
// hit or a note out of silence steps up further.
constexpr double minOnsetRise = 32.0;
// Where fewer than a span's samples follow, only a step out of silence counts.
constexpr double riseOutOfSilence = 1000.0;
// The attack is placed where the sound has risen halfway, in 1 ms windows: a plucked note's
// start, or some way into a swell.
constexpr int attackWindowsPerSpan = 15;
} // namespace

void OnsetWatch::configure (int newFrameLength, int newHop)
{
    frameLength = newFrameLength;
    hop = newHop;
    reset();
}

void OnsetWatch::reset() noexcept
{
    previousEnergy = 0.0;
    following = false;
    followedOutOfSilence = false;
    onsetAt = 0;
}

// Searched from half a hop before the centre, where samples begin to weigh more than in the
// frame before.
int OnsetWatch::findRise (const float* ring, std::int64_t mask, std::int64_t first) const noexcept
{
    const int span = frameLength / onsetSpanParts;
    const LevelRise rise = strongestRise (ring, mask, first, frameLength, frameLength / 2 - hop / 2, span, riseOutOfSilence);
    if (rise.ratio < minOnsetRise)
        return -1;
    return halfRisen (ring, mask, first, frameLength, rise.position, 2 * span, span / attackWindowsPerSpan);
}

// An onset found within half a span of the one followed is that one, passing through.
OnsetWatch::Verdict OnsetWatch::look (const float* ring, std::int64_t mask, std::int64_t first, double energy) noexcept
{
    const double centre = (double) first + 0.5 * frameLength;
    if (following && (double) onsetAt - centre <= -0.5 * frameLength)
        following = false;

    const double before = previousEnergy;
    const bool jump = energy > onsetEnergyJump * previousEnergy;
    previousEnergy = energy;
    const int start = jump ? findRise (ring, mask, first) : -1;

    Verdict verdict;
    if (start >= 0)
    {
        const std::int64_t at = first + start;
        const bool known = following && std::abs ((double) (at - onsetAt)) < frameLength / onsetSpanParts / 2.0;
        if (! known)
        {
            onsetAt = at;
            following = true;
            followedOutOfSilence = before == 0.0;
            verdict.found = true;
        }
    }
    if (following)
    {
        verdict.onset = { true, (double) onsetAt - centre };
        verdict.outOfSilence = followedOutOfSilence;
    }
    return verdict;
}
