#pragma once

#include <complex>

// How bins' phases move from one frame to the next, worked out for many bins at once. Every
// frame needs this for each of its peaks, and right after an onset for every bin, so the batch
// forms are plain loops over arrays that the compiler turns into vector code, with the
// arctangent, sine and cosine as polynomials accurate to single-precision rounding.
//
// The batch forms read their inputs at the bin numbers `bins[i]` (bins 0, 1, 2, ... when
// `bins` is null) and write their results at i.

// How far a bin's frequency lies from the bin's own, in radians per analysis hop, from how its
// phase turned from `before` to `now` over a hop of `hopOverFft` FFT lengths; in [-pi, pi].
float frequencyOffset (std::complex<float> now, std::complex<float> before, int bin, double hopOverFft) noexcept;
void frequencyOffsets (const std::complex<float>* now, const std::complex<float>* before, const int* bins, int count,
                       double hopOverFft, float* offsets) noexcept;

// The unit phasor one synthesis hop (`synthesisHopOverFft` FFT lengths) on from the phase a bin
// was sent out with (`sentBefore`, not zero), turning at the bin's own frequency plus its
// measured offset scaled by `hopRatio` (the synthesis hop over the analysis hop).
void advancedPhasors (const float* offsets, const std::complex<float>* sentBefore, const int* bins, int count,
                      double synthesisHopOverFft, float hopRatio, std::complex<float>* phasors) noexcept;
