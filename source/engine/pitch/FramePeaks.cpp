#include "FramePeaks.h"

#include "engine/FastLog.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

constexpr int kernelSteps = 256;  // table points per bin
const std::vector<float> kernelTable = []
{
    std::vector<float> table ((size_t) ((maxKernelReach + 1) * kernelSteps + 2));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double u = (double) i / kernelSteps;
        if (i == 0)
            table[i] = 1.0f;
        else if (i == (size_t) kernelSteps)
            table[i] = 0.5f;
        else
            table[i] = (float) (std::sin (pi * u) / (pi * u) / (1.0 - u * u));
    }
    return table;
}();

// A peak stands above the bin before it and at least as high as the one before that and the
// two after it, and above the frame's floor.
bool isPeakAt (const std::vector<float>& power, int used, int k, float floor) noexcept
{
    const float p = power[(size_t) k];
    const bool aboveLeft = (k < 1 || p > power[(size_t) k - 1]) && (k < 2 || p >= power[(size_t) k - 2]);
    const bool aboveRight = (k + 1 >= used || p >= power[(size_t) k + 1]) && (k + 2 >= used || p >= power[(size_t) k + 2]);
    return p > floor && aboveLeft && aboveRight;
}

// Inside the spectrum every bin is tested the same way, without a branch: noise makes each
// comparison a coin toss, which a branch would mispredict half the time.
} // namespace

void findPeaks (const std::vector<float>& power, int used, std::vector<int>& peaks) noexcept
{
    peaks.clear();
    if (used <= 0)
        return;
    const float strongest = *std::max_element (power.begin(), power.begin() + used);
    const float floor = std::max (silentPower, strongest * peakFloorRelative);
    const int inside = std::max (2, used - 2);
    for (int k = 0; k < std::min (2, used); ++k)
        if (isPeakAt (power, used, k, floor))
            peaks.push_back (k);
    if (inside > 2)
    {
        // The test is worked for a run of bins at once, then each bin is written as a candidate
        // and kept by moving on past it if it passed. Peaks stand at least two bins apart, so
        // the list has room for every candidate within its reserved size.
        const size_t before = peaks.size();
        peaks.resize (before + (size_t) (inside - 2) / 2 + 1);
        int* next = peaks.data() + before;
        const float* p = power.data();
        constexpr int run = 64;
        for (int first = 2; first < inside; first += run)
        {
            const int length = std::min (run, inside - first);
            const float* centre = p + first;
            int isPeak[run];
            for (int i = 0; i < length; ++i)
                isPeak[i] = (int) (centre[i] > floor) & (int) (centre[i] > centre[i - 1]) & (int) (centre[i] >= centre[i - 2])
                            & (int) (centre[i] >= centre[i + 1]) & (int) (centre[i] >= centre[i + 2]);
            for (int i = 0; i < length; ++i)
            {
                *next = first + i;
                next += isPeak[i];
            }
        }
        peaks.resize ((size_t) (next - peaks.data()));
    }
    for (int k = inside; k < used; ++k)
        if (isPeakAt (power, used, k, floor))
            peaks.push_back (k);
}

// Each peak's frequency from the parabola through its log power and its neighbours', in runs
// that the compiler vectorises, with the logarithm from its series. Log powers are taken
// relative to the centre's: two logarithms instead of three. A peak at either end of the used bins stays on its bin.
void interpolatePeaks (const std::vector<float>& power, int used, const std::vector<int>& peaks, float* frequencies) noexcept
{
    constexpr int run = 64;
    const int count = (int) peaks.size();
    for (int start = 0; start < count; start += run)
    {
        const int length = std::min (run, count - start);
        float below[run], centre[run], above[run];
        for (int i = 0; i < length; ++i)
        {
            const int k = peaks[(size_t) (start + i)];
            const bool inside = k >= 1 && k + 1 < used;
            centre[i] = std::max (power[(size_t) k], silentPower);
            below[i] = inside ? std::max (power[(size_t) k - 1], silentPower) : centre[i];
            above[i] = inside ? std::max (power[(size_t) k + 1], silentPower) : centre[i];
        }
        for (int i = 0; i < length; ++i)
        {
            const float left = fastLog (below[i] / centre[i]), right = fastLog (above[i] / centre[i]);
            const float curvature = left + right;
            const float offset = 0.5f * (left - right) / std::min (curvature, -1.0e-30f);
            frequencies[start + i] = (float) peaks[(size_t) (start + i)] + (curvature < 0.0f ? offset : 0.0f);
        }
    }
}

float windowKernel (double u) noexcept
{
    const double position = std::abs (u) * kernelSteps;
    const auto index = (size_t) position;
    if (position >= maxKernelReach * kernelSteps)
        return 0.0f;
    const auto t = (float) (position - (double) index);
    return kernelTable[index] + t * (kernelTable[index + 1] - kernelTable[index]);
}
