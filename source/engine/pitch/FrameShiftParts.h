#pragma once

#include "FrameShift.h"

#include <array>
#include <cmath>
#include <complex>
#include <vector>

// The parts of shiftSpectrum's work on one frame, shared by the files that do them: the
// partials (FrameShiftPartials.cpp), an onset's sound placed bin by bin (FrameShiftOnset.cpp) and
// the rest (FrameShift.cpp).
namespace spectral
{
constexpr double twoPi = 6.283185307179586476925286766559;

// A region holds an onset's new sound when its peak's power grew this many times over what
// the frame before the onset held there.
constexpr float onsetGrowth = 4.0f;

// One frame at work: its spectra, what the shifter remembers and the scratch.
struct Frame
{
    const std::complex<float>* const* in;
    std::complex<float>* const* out;
    int channels;
    const ShiftGeometry& geometry;
    ShiftHistory& history;
    ShiftScratch& scratch;

    bool live (int c) const noexcept { return in[c] != nullptr; }
};

inline float wrappedAngle (double angle) noexcept
{
    return (float) (angle - twoPi * std::floor (angle / twoPi + 0.5));
}

// Whether the peak at bin k holds an onset's new sound: it grew well over what was there before.
inline bool holdsOnset (const Frame& f, FrameOnset onset, int k) noexcept
{
    return onset.present && f.scratch.power[(size_t) k] > onsetGrowth * f.history.beforeOnset[(size_t) k];
}

// Each peak's frequency from how its phase turned since the last frame, summed over the
// channels; `shares` null reads the bins themselves. The turn is kept too: carried on from frame
// to frame, the turns add up to exactly the phase the partial went through.
void measureFrequencies (const Frame& f, const std::array<std::vector<std::complex<float>>, 2>* shares,
                         const std::vector<int>& indices) noexcept;

// Partials two bins apart share their window's main lobes, and the weaker ones make no peak
// of their own in the power: they show as a shoulder on the way up to the strongest. Each
// still rules the bin nearest it, whose phase turns at its frequency, frame after frame. Such
// bins join the peaks found, where no found peak stands beside them.
// While an onset is in the frame, its new sound's regions must keep it in its place, and
// none is added.
void addSteadyBins (const Frame& f, FrameOnset onset, int used) noexcept;

// The frame's peaks: those found, and the bins of the last frame's partials that still sound.
// Where a found peak stands beside such a bin, the two are one partial's and its skirt's, or
// two partials merged in this frame: the partial's bin stands for them.
void joinTrackedPartials (const Frame& f, int used) noexcept;

// The peaks whose phase and shape agree on a frequency near their own bin and whose power holds
// steady. Beside a partial followed from the last frame, two bins away, the neighbours' skirts bend
// each one's shape, so there a steadier power stands in for the shape. An onset's new sound is none:
// a click's bins can turn as a partial's do.
void findPartials (const Frame& f, FrameOnset onset, std::vector<int>& partials) noexcept;

// Each partial's bin also holds the skirts of its neighbours: take those out, so that every
// partial's own part of its bin is known. Each pass uses the latest shares of the others.
void separatePartials (const Frame& f, const std::vector<int>& partials, int passes) noexcept;

// How far each partial's skirt is worth following. Beyond u bins the kernel's power sums to
// about 0.04 u^-5 of its peak's, and a partial's power is 1.5 times its peak's.
void chooseReaches (const Frame& f, int used) noexcept;

// What is left of each channel once every partial is taken out.
void takeOutPartials (const Frame& f, int used) noexcept;

// Puts every partial back whole at its transposed frequency, turned by its region's angle.
void placePartials (const Frame& f) noexcept;

// Whether an onset's new sound is spread evenly over the spectrum (a click, a burst of noise)
// rather than gathered in partials (a note): its power's geometric mean over its arithmetic
// mean, from 1 for a click and about 0.56 for noise down to nearly 0 for a note.
bool onsetIsFlat (const Frame& f, FrameOnset onset, int used) noexcept;

// An onset's new sound, bin by bin, so that no output bin is left empty or filled twice, as
// moved regions leave them at their seams: a click comes out a click, with nothing ringing after
// it. Each bin is turned as a delay that keeps the onset in its place would turn it. Shifting
// up, each output bin takes the input bin nearest its frequency over the factor; shifting down,
// each input bin goes to the output bin nearest its frequency times the factor, and the bins
// that meet there are averaged, so that none of a note's bins is left out.
void placeOnsetBins (const Frame& f, FrameOnset onset, int used) noexcept;
} // namespace spectral
