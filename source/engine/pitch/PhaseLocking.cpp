#include "PhaseLocking.h"

#include "PhaseAdvance.h"
#include "engine/FastLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Bins this far below the frame's strongest bin are not peaks: they only hold leakage and noise.
constexpr float peakFloorRelative = 1.0e-9f;
constexpr float silentPower = 1.0e-24f;

// The spectrum of one partial through the Hann analysis window, relative to its value at the
// partial's own frequency, `u` bins away from it: sinc(u) / (1 - u^2). Beyond eight bins it is
// below -63 dB and ignored. Tabulated once, when the library loads, so the audio thread only reads it.
constexpr int kernelReach = 8;
constexpr int kernelSteps = 64;  // table points per bin
const std::vector<float> hannKernel = []
{
    std::vector<float> table ((size_t) (kernelReach * kernelSteps + 2));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double u = (double) i / kernelSteps;
        const double pi = 0.5 * twoPi;
        if (i == 0)
            table[i] = 1.0f;
        else if (i == (size_t) kernelSteps)
            table[i] = 0.5f;
        else
            table[i] = (float) (std::sin (pi * u) / (pi * u) / (1.0 - u * u));
    }
    return table;
}();

// A peak is modelled as a partial when its frequency measured from the phase lies within this
// many bins of its own bin, and within maxShapeDisagreement of what its peak's shape says.
constexpr double maxPartialOffset = 0.6;
constexpr double maxShapeDisagreement = 0.05;
constexpr double notAPartial = -1.0e6;

[[gnu::always_inline]] inline float kernelAt (double u) noexcept
{
    const double position = std::abs (u) * kernelSteps;
    const auto index = (size_t) position;
    if (index + 1 >= hannKernel.size())
        return 0.0f;
    const auto t = (float) (position - (double) index);
    return hannKernel[index] + t * (hannKernel[index + 1] - hannKernel[index]);
}

// Whether a bin's phase can be followed from the previous frame: both frames, and what was sent
// out, hold something there.
bool followable (std::complex<float> now, std::complex<float> before, std::complex<float> sentBefore) noexcept
{
    return std::norm (now) > silentPower && std::norm (sentBefore) > silentPower && std::norm (before) > silentPower;
}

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

// Whether peak q is modelled as a partial: a peak whose frequency lies outside its own bin is
// a side lobe of a stronger partial, or its phase and its shape disagree.
bool isPartial (size_t q, const PhaseLockScratch& scratch) noexcept
{
    return std::abs ((double) scratch.peakFrequencies[q] - scratch.peaks[q]) <= maxPartialOffset;
}

// What partial q puts into bin k (within kernelReach of its peak), given its share of its own
// bin. The window is centred in the frame, so the spectrum alternates in sign from bin to bin
// around the partial.
std::complex<float> partialInBin (int k, size_t q, const PhaseLockScratch& scratch) noexcept
{
    const int peak = scratch.peaks[q];
    const double frequency = scratch.peakFrequencies[q];
    const float atPeak = kernelAt (frequency - peak);
    const float sign = ((k - peak) & 1) != 0 ? -1.0f : 1.0f;
    return scratch.peakShares[q] * (sign * kernelAt (frequency - k) / atPeak);
}

// The peaks of a frame's partials, listed once: in a dense spectrum most peaks are not
// partials, and only partials reach into their neighbours' bins.
void listPartials (PhaseLockScratch& scratch) noexcept
{
    scratch.partials.clear();
    for (size_t q = 0; q < scratch.peaks.size(); ++q)
        if (isPartial (q, scratch))
            scratch.partials.push_back ((int) q);
}

// Each peak's bin also holds the skirts of its neighbours' partials: take those out, so that
// every partial's own part of the spectrum is known. Two passes settle it well below -80 dB.
void separatePartials (const std::complex<float>* bins, PhaseLockScratch& scratch) noexcept
{
    const auto& peaks = scratch.peaks;
    const auto& partials = scratch.partials;
    for (size_t i = 0; i < peaks.size(); ++i)
        scratch.peakShares[i] = bins[peaks[i]];
    for (int pass = 0; pass < 2; ++pass)
    {
        size_t above = 0;  // the first partial after peak i
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            while (above < partials.size() && (size_t) partials[above] <= i)
                ++above;
            const size_t below = above > 0 && (size_t) partials[above - 1] == i ? above - 1 : above;
            std::complex<float> others;
            for (size_t j = below; j-- > 0 && peaks[i] - peaks[(size_t) partials[j]] <= kernelReach;)
                others += partialInBin (peaks[i], (size_t) partials[j], scratch);
            for (size_t j = above; j < partials.size() && peaks[(size_t) partials[j]] - peaks[i] <= kernelReach; ++j)
                others += partialInBin (peaks[i], (size_t) partials[j], scratch);
            scratch.peakShares[i] = bins[peaks[i]] - others;
        }
    }
}

// Turns the bins [start, end) of peak i's region with the peak. The skirts of the neighbouring
// partials in them must turn with their own peaks: the difference is added, or neighbouring
// partials beat against each other's rotation. What a neighbour q adds to bin k is its partial
// in that bin (partialInBin) times the difference of the rotations; everything in it but the
// window's shape at bin k is the same for the whole region, so it is worked out once per
// neighbour, not once per bin. `nearby` is the first partial that may reach into the region.
void turnRegion (std::complex<float>* bins, int start, int end, size_t i, size_t nearby, PhaseLockHistory& history,
                 const PhaseLockScratch& scratch) noexcept
{
    std::copy (bins + start, bins + end, history.analysis.begin() + start);
    const auto rotation = scratch.rotations[i];
    for (int k = start; k < end; ++k)
        bins[k] *= rotation;

    // Most regions of a dense spectrum have no partial nearby.
    const auto& peaks = scratch.peaks;
    const auto& partials = scratch.partials;
    for (size_t j = nearby; j < partials.size() && peaks[(size_t) partials[j]] - (end - 1) <= kernelReach; ++j)
    {
        const auto q = (size_t) partials[j];
        const int peak = peaks[q];
        if (q == i || start - peak > kernelReach)
            continue;
        const float frequency = scratch.peakFrequencies[q];
        const auto turn = (scratch.rotations[q] - rotation) * scratch.peakShares[q] / kernelAt ((double) frequency - peak);
        if (turn == std::complex<float> {})
            continue;
        for (int k = std::max (start, peak - kernelReach); k < std::min (end, peak + kernelReach + 1); ++k)
        {
            const float sign = ((k - peak) & 1) != 0 ? -1.0f : 1.0f;
            bins[k] += turn * (sign * kernelAt (frequency - k));
        }
    }
}

// Identity phase locking: each peak's neighbourhood turns by the same angle as the peak, so
// the shape of every partial's spectral line survives; regions meet at the weakest bin between.
void lockToPeaks (std::complex<float>* bins, int used, const PhaseLockGeometry& g, int analysisHop,
                  PhaseLockHistory& history, PhaseLockScratch& scratch) noexcept
{
    auto& peaks = scratch.peaks;
    findPeaks (scratch.power, used, peaks);
    if (peaks.empty())
    {
        std::copy (bins, bins + used, history.analysis.begin());
        return;
    }

    const double hopOverFft = (double) analysisHop / g.fftSize;
    const int count = (int) peaks.size();
    frequencyOffsets (bins, history.analysis.data(), peaks.data(), count, hopOverFft, scratch.offsets.data());
    interpolatePeaks (scratch.power, used, peaks, scratch.peakFrequencies.data());
    for (int i = 0; i < count; ++i)
    {
        const int k = peaks[(size_t) i];
        // A steady partial's frequency from its phase agrees with the shape of its peak; where
        // they disagree (a click passing, noise) the peak is not modelled as a partial.
        // Without a phase to go on, the shape alone gives the frequency.
        if (followable (bins[k], history.analysis[(size_t) k], history.synthesis[(size_t) k]))
        {
            const double fromShape = scratch.peakFrequencies[(size_t) i];
            const double frequency = k + scratch.offsets[(size_t) i] * g.fftSize / (twoPi * analysisHop);
            scratch.peakFrequencies[(size_t) i] = (float) (std::abs (frequency - fromShape) <= maxShapeDisagreement ? frequency : notAPartial);
        }
    }
    // Each peak turns by what its own partial did: the skirts of its neighbours in its bin
    // would otherwise wobble its phase at their beat and modulate the whole region with it.
    listPartials (scratch);
    separatePartials (bins, scratch);
    // A share differs from its bin only next to a partial: its offset is measured again.
    for (int i = 0; i < count; ++i)
    {
        const int k = peaks[(size_t) i];
        if (scratch.peakShares[(size_t) i] != bins[k])
            scratch.offsets[(size_t) i] = frequencyOffset (scratch.peakShares[(size_t) i], history.analysis[(size_t) k], k, hopOverFft);
    }
    advancedPhasors (scratch.offsets.data(), history.synthesis.data(), peaks.data(), count, g.synthesisHop / g.fftSize,
                     (float) (g.synthesisHop / analysisHop), scratch.phasors.data());
    for (int i = 0; i < count; ++i)
    {
        const auto k = (size_t) peaks[(size_t) i];
        const std::complex<float> share = scratch.peakShares[(size_t) i];
        scratch.rotations[(size_t) i] = followable (share, history.analysis[k], history.synthesis[k])
                                            ? scratch.phasors[(size_t) i] * std::conj (share) / std::sqrt (std::norm (share))
                                            : std::complex<float> (1.0f, 0.0f);
    }

    int start = 0;
    size_t nearby = 0;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        while (nearby < scratch.partials.size() && start - peaks[(size_t) scratch.partials[nearby]] > kernelReach)
            ++nearby;
        int end = used;
        if (i + 1 < peaks.size())
        {
            float lowest = std::numeric_limits<float>::max();
            for (int k = peaks[i] + 1; k < peaks[i + 1]; ++k)
            {
                const float p = scratch.power[(size_t) k];
                end = p < lowest ? k : end;
                lowest = std::min (p, lowest);
            }
        }
        turnRegion (bins, start, end, i, nearby, history, scratch);
        start = end;
    }
}

// A peak's phase history is its own partial's, without its neighbours' skirts.
void rememberPeakShares (PhaseLockHistory& history, const PhaseLockScratch& scratch) noexcept
{
    for (size_t i = 0; i < scratch.peaks.size(); ++i)
    {
        const auto k = (size_t) scratch.peaks[i];
        history.analysis[k] = scratch.peakShares[i];
        history.synthesis[k] = scratch.peakShares[i] * scratch.rotations[i];
    }
}

// Every bin on its own: right for a sharp event, whose bins all move together in time.
void followEveryBin (std::complex<float>* bins, int used, const PhaseLockGeometry& g, int analysisHop,
                     PhaseLockHistory& history, PhaseLockScratch& scratch) noexcept
{
    frequencyOffsets (bins, history.analysis.data(), nullptr, used, (double) analysisHop / g.fftSize, scratch.offsets.data());
    advancedPhasors (scratch.offsets.data(), history.synthesis.data(), nullptr, used, g.synthesisHop / g.fftSize,
                     (float) (g.synthesisHop / analysisHop), scratch.phasors.data());
    for (int k = 0; k < used; ++k)
    {
        const bool follows = followable (bins[k], history.analysis[(size_t) k], history.synthesis[(size_t) k]);
        history.analysis[(size_t) k] = bins[k];
        if (follows)
            bins[k] = scratch.phasors[(size_t) k] * std::sqrt (scratch.power[(size_t) k]);
    }
}

// The frame as analysed, delayed so that the onset sits where stretching time puts it: its
// distance from the frame's centre grows by the ratio of the hops.
double moveOnset (std::complex<float>* bins, int used, const PhaseLockGeometry& g, int analysisHop, double onsetOffset) noexcept
{
    const double delay = (g.synthesisHop / analysisHop - 1.0) * onsetOffset;
    const std::complex<double> step = std::polar (1.0, -twoPi * delay / g.fftSize);
    std::complex<double> turn = 1.0;
    for (int k = 0; k < used; ++k)
    {
        bins[k] = std::complex<float> (std::complex<double> (bins[k]) * turn);
        turn *= step;
    }
    return delay;
}
} // namespace

void PhaseLockHistory::allocate (int usedBins)
{
    analysis.assign ((size_t) usedBins, {});
    synthesis.assign ((size_t) usedBins, {});
    transientFrames = 0;
    onsetPending = false;
}

void PhaseLockScratch::allocate (int usedBins)
{
    power.assign ((size_t) usedBins, 0.0f);
    peaks.clear();
    // Peaks stand at least two bins apart.
    peaks.reserve ((size_t) usedBins / 2 + 1);
    rotations.assign ((size_t) usedBins / 2 + 1, {});
    peakFrequencies.assign ((size_t) usedBins / 2 + 1, 0.0f);
    peakShares.assign ((size_t) usedBins / 2 + 1, {});
    partials.clear();
    partials.reserve ((size_t) usedBins / 2 + 1);
    offsets.assign ((size_t) usedBins, 0.0f);
    phasors.assign ((size_t) usedBins, {});
}

std::size_t PhaseLockScratch::bytes() const
{
    return (power.capacity() + peakFrequencies.capacity() + offsets.capacity()) * sizeof (float) + (peaks.capacity() + partials.capacity()) * sizeof (int)
           + (rotations.capacity() + peakShares.capacity() + phasors.capacity()) * sizeof (std::complex<float>);
}

void PhaseLockHistory::clear() noexcept
{
    std::fill (analysis.begin(), analysis.end(), std::complex<float> {});
    std::fill (synthesis.begin(), synthesis.end(), std::complex<float> {});
    transientFrames = 0;
    onsetPending = false;
}

double lockPhases (std::complex<float>* bins, const PhaseLockGeometry& g, int analysisHop, FrameOnset onset,
                   PhaseLockHistory& history, PhaseLockScratch& scratch) noexcept
{
    const int used = std::min (g.usedBins, (int) history.analysis.size());
    std::fill (bins + used, bins + g.numBins, std::complex<float> {});

    for (int k = 0; k < used; ++k)
        scratch.power[(size_t) k] = std::norm (bins[k]);

    double delay = 0.0;
    bool lockedToPeaks = false;
    if (onset.present)
    {
        // Until the onset's place in the stretched time falls inside this frame (it enters the
        // analysis far out at the frame's end), each frame starts afresh. Once placed, every bin
        // follows its own phase until the onset has moved out of the frame.
        std::copy (bins, bins + used, history.analysis.begin());
        delay = moveOnset (bins, used, g, analysisHop, onset.offset);
        const double placed = onset.offset + delay;
        const double half = 0.5 * g.fftSize;
        history.onsetPending = placed >= half - g.synthesisHop;

        // Followed bin by bin, the onset keeps its place in the output while the frames move
        // on, so it travels back through the frame and, circularly, in again from the far end:
        // stop before it would reach the output part again, or once it has left the analysis.
        const double framesToReturn = (placed + 2.0 * half - 0.5 * g.synthesisLength) / g.synthesisHop;
        const double framesToLeave = std::ceil ((double) g.fftSize / analysisHop);
        history.transientFrames = history.onsetPending ? 0 : (int) std::min (framesToReturn, framesToLeave);
    }
    else if (history.transientFrames > 0)
    {
        --history.transientFrames;
        followEveryBin (bins, used, g, analysisHop, history, scratch);
    }
    else
    {
        lockToPeaks (bins, used, g, analysisHop, history, scratch);
        lockedToPeaks = true;
    }

    std::copy (bins, bins + used, history.synthesis.begin());
    if (lockedToPeaks)
        rememberPeakShares (history, scratch);
    return delay;
}
