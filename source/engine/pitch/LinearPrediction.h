#pragma once

#include <array>

// A linear predictor: each sample as a weighted sum of the ones before it. Fitted to a stretch
// of ringing partials it follows them almost exactly, decay included, so a sound that starts
// while they ring shows up at once as what the predictor misses.
constexpr int predictorOrder = 16;
using PredictorCoefficients = std::array<double, predictorOrder + 1>;  // [0] is 1

// Fits a predictor to `length` samples (tapered by the caller) by the autocorrelation method.
// False when the samples are silent.
bool fitPredictor (const float* samples, int length, PredictorCoefficients& coefficients) noexcept;

// The squared prediction error at `samples[at]`, predicted from the predictorOrder samples
// before it.
double predictionError (const float* samples, int at, const PredictorCoefficients& coefficients) noexcept;
