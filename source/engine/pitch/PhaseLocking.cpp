#include "PhaseLocking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The angle of z in [-pi, pi], to within 1e-7 radians, several times faster than std::atan2:
// every peak of every frame needs two. A minimax polynomial for the arctangent on [0, 1] (error
// below 2e-8), unfolded into the other octants.
float angleOf (std::complex<float> z) noexcept
{
    const float x = z.real(), y = z.imag();
    const float ax = std::abs (x), ay = std::abs (y);
    const float big = std::max (ax, ay);
    if (big == 0.0f)
        return 0.0f;
    const float t = std::min (ax, ay) / big, t2 = t * t;
    float angle = t * (1.0f + t2 * (-0.3333314528f + t2 * (0.1999355085f + t2 * (-0.1420889944f + t2 * (0.1065626393f
                  + t2 * (-0.0752896400f + t2 * (0.0429096138f + t2 * (-0.0161657367f + t2 * 0.0028662257f))))))));
    constexpr float halfPi = 1.57079632679489661923f, pi = 3.14159265358979323846f;
    if (ay > ax)
        angle = halfPi - angle;
    if (x < 0.0f)
        angle = pi - angle;
    return y < 0.0f ? -angle : angle;
}

// std::floor for the phases and bin positions here (far inside the 64-bit range), by truncation:
// without SSE4.1 std::floor is a long instruction sequence, and every peak of every frame
// needs several.
double floorOf (double x) noexcept
{
    const auto truncated = (double) (std::int64_t) x;
    return truncated > x ? truncated - 1.0 : truncated;
}

// The unit phasor at `phase`, reduced to one turn first so that the single-precision cosine
// and sine stay exact to float rounding whatever the turns before.
std::complex<float> unitPhasor (double phase) noexcept
{
    const auto reduced = (float) (phase - twoPi * floorOf (phase / twoPi + 0.5));
    float sine = 0.0f, cosine = 1.0f;
    ::sincosf (reduced, &sine, &cosine);
    return { cosine, sine };
}

double wrapPhase (double phase) noexcept
{
    return phase - twoPi * floorOf (phase / twoPi + 0.5);
}

// The fractional part of x, in [0, 1).
double fraction (double x) noexcept
{
    return x - floorOf (x);
}

// How far bin k's frequency lies from the bin's own, in radians per analysis hop, from how its
// analysed phase moved since the previous frame. False when either frame holds nothing to go on.
bool frequencyOffset (int k, std::complex<float> now, const PhaseLockGeometry& g, int analysisHop,
                      const PhaseLockHistory& history, double& offset) noexcept
{
    const std::complex<float> before = history.analysis[(size_t) k];
    if (std::norm (now) <= silentPower || std::norm (history.synthesis[(size_t) k]) <= silentPower
        || std::norm (before) <= silentPower)
        return false;

    // The measured advance minus the bin's own advance is the offset of the frequency from the bin's.
    const double binAdvance = twoPi * fraction ((double) k * analysisHop / g.fftSize);
    const std::complex<float> change = now * std::conj (before);
    offset = wrapPhase ((double) angleOf (change) - binAdvance);
    return true;
}

// Where bin k's phase must be now: its previous synthesis phase advanced, over one synthesis
// hop, by the frequency its analysed phase moved with. Returns that as a unit phasor, or zero
// when either frame holds nothing to go on.
std::complex<float> advancedPhase (int k, std::complex<float> now, const PhaseLockGeometry& g, int analysisHop,
                                   const PhaseLockHistory& history) noexcept
{
    double offset = 0.0;
    if (! frequencyOffset (k, now, g, analysisHop, history, offset))
        return {};
    const std::complex<float> sentBefore = history.synthesis[(size_t) k];
    const double advance = twoPi * fraction ((double) k * g.synthesisHop / g.fftSize) + offset * (g.synthesisHop / analysisHop);
    return sentBefore / std::sqrt (std::norm (sentBefore)) * unitPhasor (advance);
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
        // Each bin is written as a candidate and kept by moving on past it. Peaks stand at least
        // two bins apart, so the list has room for every candidate within its reserved size.
        const size_t before = peaks.size();
        peaks.resize (before + (size_t) (inside - 2) / 2 + 1);
        int* next = peaks.data() + before;
        const float* p = power.data();
        for (int k = 2; k < inside; ++k)
        {
            const float centre = p[k];
            *next = k;
            next += (int) ((centre > floor) & (centre > p[k - 1]) & (centre >= p[k - 2]) & (centre >= p[k + 1]) & (centre >= p[k + 2]));
        }
        peaks.resize ((size_t) (next - peaks.data()));
    }
    for (int k = inside; k < used; ++k)
        if (isPeakAt (power, used, k, floor))
            peaks.push_back (k);
}

// A peak's frequency from the parabola through its log power and its neighbours'.
double interpolatedPeak (const std::vector<float>& power, int used, int k) noexcept
{
    if (k < 1 || k + 1 >= used)
        return k;
    // Log powers relative to the centre's: two logarithms instead of three.
    const float centre = std::max (power[(size_t) k], silentPower);
    const double left = std::log (std::max (power[(size_t) k - 1], silentPower) / centre);
    const double right = std::log (std::max (power[(size_t) k + 1], silentPower) / centre);
    const double curvature = left + right;
    return curvature < 0.0 ? k + 0.5 * (left - right) / curvature : k;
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
    const auto& peaks = scratch.peaks;
    const auto& partials = scratch.partials;
    constexpr size_t maxNeighbours = 2 * kernelReach + 2;  // peaks stand at least two bins apart
    std::complex<float> turnOf[maxNeighbours];
    size_t neighbour[maxNeighbours];
    size_t count = 0;
    for (size_t j = nearby; j < partials.size() && peaks[(size_t) partials[j]] - (end - 1) <= kernelReach && count < maxNeighbours; ++j)
    {
        const auto q = (size_t) partials[j];
        if (q == i || start - peaks[q] > kernelReach)
            continue;
        const auto turn = (scratch.rotations[q] - scratch.rotations[i]) * scratch.peakShares[q]
                          / kernelAt ((double) scratch.peakFrequencies[q] - peaks[q]);
        if (turn == std::complex<float> {})
            continue;
        turnOf[count] = turn;
        neighbour[count++] = q;
    }

    const auto rotation = scratch.rotations[i];
    if (count == 0)
    {
        // No partial nearby (most regions of a dense spectrum): the region only turns.
        std::copy (bins + start, bins + end, history.analysis.begin() + start);
        for (int k = start; k < end; ++k)
            bins[k] *= rotation;
        return;
    }
    for (int k = start; k < end; ++k)
    {
        std::complex<float> correction;
        for (size_t n = 0; n < count; ++n)
        {
            const size_t q = neighbour[n];
            const int distance = k - peaks[q];
            if (std::abs (distance) > kernelReach)
                continue;
            const float sign = (distance & 1) != 0 ? -1.0f : 1.0f;
            correction += turnOf[n] * (sign * kernelAt (scratch.peakFrequencies[q] - k));
        }
        history.analysis[(size_t) k] = bins[k];
        bins[k] = bins[k] * rotation + correction;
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

    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const int k = peaks[i];
        // A steady partial's frequency from its phase agrees with the shape of its peak; where
        // they disagree (a click passing, noise) the peak is not modelled as a partial.
        double offset = 0.0;
        const double fromShape = interpolatedPeak (scratch.power, used, k);
        if (! frequencyOffset (k, bins[k], g, analysisHop, history, offset))
            scratch.peakFrequencies[i] = (float) fromShape;
        else
        {
            const double frequency = k + offset * g.fftSize / (twoPi * analysisHop);
            scratch.peakFrequencies[i] = (float) (std::abs (frequency - fromShape) <= maxShapeDisagreement ? frequency : notAPartial);
        }
    }
    // Each peak turns by what its own partial did: the skirts of its neighbours in its bin
    // would otherwise wobble its phase at their beat and modulate the whole region with it.
    listPartials (scratch);
    separatePartials (bins, scratch);
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const int k = peaks[i];
        const std::complex<float> share = scratch.peakShares[i];
        const std::complex<float> target = advancedPhase (k, share, g, analysisHop, history);
        scratch.rotations[i] = target == std::complex<float> {} || std::norm (share) <= silentPower
                                   ? std::complex<float> (1.0f, 0.0f)
                                   : target * std::conj (share) / std::sqrt (std::norm (share));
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
                     PhaseLockHistory& history, const PhaseLockScratch& scratch) noexcept
{
    for (int k = 0; k < used; ++k)
    {
        const std::complex<float> target = advancedPhase (k, bins[k], g, analysisHop, history);
        history.analysis[(size_t) k] = bins[k];
        if (target != std::complex<float> {})
            bins[k] = target * std::sqrt (scratch.power[(size_t) k]);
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
}

std::size_t PhaseLockScratch::bytes() const
{
    return (power.capacity() + peakFrequencies.capacity()) * sizeof (float) + (peaks.capacity() + partials.capacity()) * sizeof (int)
           + (rotations.capacity() + peakShares.capacity()) * sizeof (std::complex<float>);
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
