#pragma once

#include <vector>

// The peaks of a frame's power spectrum and what one partial looks like through the analysis
// window. Frames are cut with a Hann window and turned so that the window's centre is sample
// 0, which makes the spectrum of one partial real apart from the partial's own phase.

// Bins this far below the frame's strongest bin are not peaks: they only hold leakage and noise.
constexpr float peakFloorRelative = 1.0e-9f;
constexpr float silentPower = 1.0e-24f;

// Bins [0, used) of `power` that stand above the bin before them, at least as high as the one
// before that and the two after them, and above the frame's floor, in rising order. Peaks stand
// at least two bins apart, so `peaks` needs room for used / 2 + 1 (reserved by the caller).
void findPeaks (const std::vector<float>& power, int used, std::vector<int>& peaks) noexcept;

// Each peak's frequency in bins, from the parabola through its log power and its neighbours'.
void interpolatePeaks (const std::vector<float>& power, int used, const std::vector<int>& peaks, float* frequencies) noexcept;

// What one partial puts into a bin `u` bins from its frequency, relative to what it puts at its
// frequency: sinc(u) / (1 - u^2), tabulated finely enough that reading it between table points
// errs below -100 dB. Zero beyond maxKernelReach.
constexpr int maxKernelReach = 24;
float windowKernel (double u) noexcept;
