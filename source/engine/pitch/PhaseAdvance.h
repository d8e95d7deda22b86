#pragma once

#include <complex>

// How the phases of a frame's peaks moved since the last frame, and the rotations that turn
// them on, for many peaks at once. Every frame needs this for each of its peaks, so these are
// plain loops over arrays that the compiler turns into vector code, with the arctangent, sine
// and cosine as polynomials accurate to single-precision rounding.

// How far each frequency lies from its bin's own, in radians per hop, from `turns[i]`: a
// bin's spectrum now times the conjugate of its spectrum one hop of `hopOverFft` FFT lengths
// before (summed over channels, so that every channel's phase counts by its power), for bin
// `bins[i]`; in [-pi, pi].
void turnOffsets (const std::complex<float>* turns, const int* bins, int count, double hopOverFft, float* offsets) noexcept;

// The unit phasors of `count` angles in [-pi, pi].
void unitPhasors (const float* angles, int count, std::complex<float>* phasors) noexcept;
