#include "PhaseLocking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// A frame whose energy is at least this many times the previous one's starts afresh.
constexpr double onsetEnergyRatio = 2.0;
// Bins this far below the frame's strongest bin are not peaks: they only hold leakage and noise.
constexpr float peakFloorRelative = 1.0e-9f;
constexpr float silentPower = 1.0e-24f;

double wrapPhase (double phase) noexcept
{
    return phase - twoPi * std::floor (phase / twoPi + 0.5);
}

// The fractional part of x, in [0, 1).
double fraction (double x) noexcept
{
    return x - std::floor (x);
}

// Where bin k's phase must be now: its previous synthesis phase advanced, over one synthesis
// hop, by the frequency its analysed phase moved with. Returns that as a unit phasor, or zero
// when either frame holds nothing to go on.
std::complex<float> advancedPhase (int k, std::complex<float> now, const PhaseLockGeometry& g, int analysisHop,
                                   const PhaseLockHistory& history) noexcept
{
    const std::complex<float> before = history.analysis[(size_t) k];
    const std::complex<float> sentBefore = history.synthesis[(size_t) k];
    const float sentPower = std::norm (sentBefore);
    if (std::norm (now) <= silentPower || sentPower <= silentPower || std::norm (before) <= silentPower)
        return {};

    // The measured advance minus the bin's own advance is the offset of the frequency from the
    // bin's; the synthesis advance is the same frequency over the synthesis hop.
    const double binAdvance = twoPi * fraction ((double) k * analysisHop / g.fftSize);
    const std::complex<float> change = now * std::conj (before);
    const double offset = wrapPhase (std::atan2 ((double) change.imag(), (double) change.real()) - binAdvance);
    const double advance = twoPi * fraction ((double) k * g.synthesisHop / g.fftSize) + offset * (g.synthesisHop / analysisHop);
    return sentBefore / std::sqrt (sentPower) * std::complex<float> ((float) std::cos (advance), (float) std::sin (advance));
}

void findPeaks (const std::vector<float>& power, int used, std::vector<int>& peaks) noexcept
{
    peaks.clear();
    if (used <= 0)
        return;
    const float strongest = *std::max_element (power.begin(), power.begin() + used);
    const float floor = std::max (silentPower, strongest * peakFloorRelative);
    for (int k = 0; k < used; ++k)
    {
        const float p = power[(size_t) k];
        if (p <= floor)
            continue;
        const bool aboveLeft = (k < 1 || p > power[(size_t) k - 1]) && (k < 2 || p >= power[(size_t) k - 2]);
        const bool aboveRight = (k + 1 >= used || p >= power[(size_t) k + 1]) && (k + 2 >= used || p >= power[(size_t) k + 2]);
        if (aboveLeft && aboveRight)
            peaks.push_back (k);
    }
}

// Identity phase locking: each peak's neighbourhood turns by the same angle as the peak, so
// the shape of every partial's spectral line survives; regions meet at the weakest bin between.
void lockToPeaks (std::complex<float>* bins, int used, const PhaseLockGeometry& g, int analysisHop,
                  PhaseLockHistory& history) noexcept
{
    auto& peaks = history.peaks;
    findPeaks (history.power, used, peaks);
    if (peaks.empty())
    {
        std::copy (bins, bins + used, history.analysis.begin());
        return;
    }

    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const int k = peaks[i];
        const std::complex<float> target = advancedPhase (k, bins[k], g, analysisHop, history);
        history.rotations[i] = target == std::complex<float> {} ? std::complex<float> (1.0f, 0.0f)
                                                                : target * std::conj (bins[k]) / std::sqrt (history.power[(size_t) k]);
    }

    int start = 0;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        int end = used;
        if (i + 1 < peaks.size())
        {
            float lowest = std::numeric_limits<float>::max();
            for (int k = peaks[i] + 1; k < peaks[i + 1]; ++k)
                if (history.power[(size_t) k] < lowest)
                {
                    lowest = history.power[(size_t) k];
                    end = k;
                }
        }
        for (int k = start; k < end; ++k)
        {
            history.analysis[(size_t) k] = bins[k];
            bins[k] *= history.rotations[i];
        }
        start = end;
    }
}

// Every bin on its own: right for a sharp event, whose bins all move together in time.
void followEveryBin (std::complex<float>* bins, int used, const PhaseLockGeometry& g, int analysisHop,
                     PhaseLockHistory& history) noexcept
{
    for (int k = 0; k < used; ++k)
    {
        const std::complex<float> target = advancedPhase (k, bins[k], g, analysisHop, history);
        history.analysis[(size_t) k] = bins[k];
        if (target != std::complex<float> {})
            bins[k] = target * std::sqrt (history.power[(size_t) k]);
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
    power.assign ((size_t) usedBins, 0.0f);
    peaks.clear();
    // Peaks stand at least two bins apart.
    peaks.reserve ((size_t) usedBins / 2 + 1);
    rotations.assign ((size_t) usedBins / 2 + 1, {});
    previousEnergy = 0.0;
    transientFrames = 0;
    onsetPending = false;
}

void PhaseLockHistory::clear() noexcept
{
    std::fill (analysis.begin(), analysis.end(), std::complex<float> {});
    std::fill (synthesis.begin(), synthesis.end(), std::complex<float> {});
    previousEnergy = 0.0;
    transientFrames = 0;
    onsetPending = false;
}

double lockPhases (std::complex<float>* bins, const PhaseLockGeometry& g, int analysisHop, double onsetOffset,
                   PhaseLockHistory& history) noexcept
{
    const int used = std::min (g.usedBins, (int) history.analysis.size());
    std::fill (bins + used, bins + g.numBins, std::complex<float> {});

    double energy = 0.0;
    for (int k = 0; k < used; ++k)
    {
        const float p = std::norm (bins[k]);
        history.power[(size_t) k] = p;
        energy += p;
    }

    const bool onset = energy > onsetEnergyRatio * history.previousEnergy;
    history.previousEnergy = energy;
    double delay = 0.0;
    if (onset || history.onsetPending)
    {
        // Until the onset's place in the stretched time falls inside this frame (it enters the
        // analysis far out at the frame's end), each frame starts afresh. Once placed, every bin
        // follows its own phase until the onset has moved out of the frame.
        std::copy (bins, bins + used, history.analysis.begin());
        delay = moveOnset (bins, used, g, analysisHop, onsetOffset);
        const double placed = onsetOffset + delay;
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
        followEveryBin (bins, used, g, analysisHop, history);
    }
    else
    {
        lockToPeaks (bins, used, g, analysisHop, history);
    }

    std::copy (bins, bins + used, history.synthesis.begin());
    return delay;
}
