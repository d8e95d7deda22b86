/*
 * Fits a linear predictor to a stretch of samples and measures how badly it predicts a given
 * sample. fitPredictor() builds the autocorrelation and solves for the coefficients, which
 * predictionError() then applies as an error filter.
 */
#include "LinearPrediction.h"

#include <cstddef>

namespace
{
// Lifts the autocorrelation's zero lag a little, which keeps the recursion stable on a stretch
// of a few pure partials.
constexpr double whiteNoiseCorrection = 1.0e-9;
} // namespace

bool fitPredictor (const float* samples, int length, PredictorCoefficients& coefficients) noexcept
{
    std::array<double, predictorOrder + 1> correlation {};
    for (int lag = 0; lag <= predictorOrder; ++lag)
        for (int m = lag; m < length; ++m)
            correlation[(std::size_t) lag] += (double) samples[m] * samples[m - lag];
    // A silent or empty stretch has nothing to fit and would lead to a division by zero; the
    // caller's coefficients stay as they were.
    if (correlation[0] <= 0.0)
        return false;
    correlation[0] *= 1.0 + whiteNoiseCorrection;

    // Levinson-Durbin recursion.
    coefficients.fill (0.0);
    // The leading 1 stands for the sample itself, so the filter yields the prediction error and
    // not the prediction.
    coefficients[0] = 1.0;
    PredictorCoefficients previous {};
    double error = correlation[0];
    for (int i = 1; i <= predictorOrder; ++i)
    {
        double sum = correlation[(std::size_t) i];
        for (int j = 1; j < i; ++j)
            sum += coefficients[(std::size_t) j] * correlation[(std::size_t) (i - j)];
        const double reflection = -sum / error;
        // The update reads the coefficients from both ends, so it needs a copy the loop has not
        // yet overwritten.
        previous = coefficients;
        for (int j = 1; j < i; ++j)
            coefficients[(std::size_t) j] = previous[(std::size_t) j] + reflection * previous[(std::size_t) (i - j)];
        coefficients[(std::size_t) i] = reflection;
        // What is left to predict shrinks with each order: correlations 1 and 0.5 give a
        // reflection of -0.5 and an error of 0.75.
        error *= 1.0 - reflection * reflection;
    }
    return true;
}

// The predictorOrder samples before `at` must be readable. The result is squared, so it is a
// power.
double predictionError (const float* samples, int at, const PredictorCoefficients& coefficients) noexcept
{
    double error = 0.0;
    for (int j = 0; j <= predictorOrder; ++j)
        error += coefficients[(std::size_t) j] * samples[at - j];
    return error * error;
}
