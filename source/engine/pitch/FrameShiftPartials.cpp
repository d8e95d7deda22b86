#include "FrameShiftParts.h"

#include "PhaseAdvance.h"
#include "FramePeaks.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
namespace
{
// A peak is a partial when its frequency measured from the phase lies within this many bins of
// its own bin, and within maxShapeDisagreement of what its peak's shape says.
constexpr double maxPartialOffset = 0.6;
constexpr double maxShapeDisagreement = 0.05;
// A partial is taken out and put back as far from its frequency as it takes to leave beyond
// that at most this share of the frame's energy (-80 dB), and at least minKernelReach bins:
// what lies further out moves with the regions there, to the wrong place.
constexpr double tailShare = 1.0e-8;
constexpr int minKernelReach = 2;
// A peak whose power changed more than this many times since the last frame is a sound coming
// or going: put back as a steady partial, it would sound across the whole frame.
constexpr float steadyPowerChange = 2.0f;
// Peaks this close are crowded: found peaks stand further apart, so one of them is a partial
// followed from the last frame. Their shapes cannot vouch for them, and their power must hold
// steadier, as a sound coming in beside a ringing partial would change it.
constexpr int crowdedPeaks = 2;
constexpr float crowdedPowerChange = 1.5f;
// A lone partial lies within half a bin of the bin nearest it, its peak. Measured further off,
// the peak's bin is ruled by a neighbour's skirt or by a sound coming in, and its turn times the
// factor lands far from either.
constexpr double contestedOffset = 0.5;
// A bin holds a steady partial when its phase turned at a frequency within half a bin of its
// own, within this many bins of where it turned in the frame before, and its power held as a
// crowded partial's must. Noise turns its bins at a new frequency every frame.
constexpr float steadyBinDrift = 0.2f;
// Bins this far under the frame's strongest are too weak to be worth placing as partials.
constexpr float steadyBinFloor = 1.0e-6f;

// steady[k] = 1 where bin k's frequency, from its turn's offset, lies within half a bin of its
// own and within steadyBinDrift of the last frame's (kept in `frequencies`, which takes this
// frame's), and its power held; else 0.
void markSteadyBins (const float* __restrict offsets, const float* __restrict power, const float* __restrict powerBefore,
                     float* __restrict frequencies, int used, float binsPerOffset, float floor, int* __restrict steady) noexcept
{
    for (int k = 0; k < used; ++k)
    {
        const float offset = offsets[k] * binsPerOffset;
        const float frequency = (float) k + offset;
        const int nearest = std::abs (offset) <= 0.5f;
        const int held = std::abs (frequency - frequencies[k]) <= steadyBinDrift;
        const int level = (power[k] < crowdedPowerChange * powerBefore[k]) & (powerBefore[k] < crowdedPowerChange * power[k]);
        steady[k] = nearest & held & level & (int) (power[k] > floor);
        frequencies[k] = frequency;
    }
}

// The turn of bins k-1 to k+1 together, which the loudest of them rules.
std::complex<float> turnAround (const Frame& f, int k) noexcept
{
    std::complex<float> turn;
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (int j = std::max (0, k - 1); j <= k + 1; ++j)
                turn += f.in[c][j] * std::conj (f.history.previous[(size_t) c][(size_t) j]);
    return turn;
}

// What partial i of channel c puts into bin k, given its share of its own bin.
std::complex<float> partialInBin (const ShiftScratch& s, int c, size_t i, int k) noexcept
{
    const float frequency = s.frequencies[i];
    return s.shares[(size_t) c][i] * (windowKernel (frequency - k) / windowKernel (frequency - s.peaks[i]));
}
} // namespace

void measureFrequencies (const Frame& f, const std::array<std::vector<std::complex<float>>, 2>* shares,
                         const std::vector<int>& indices) noexcept
{
    auto& s = f.scratch;
    const auto count = (int) indices.size();
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) indices[(size_t) n];
        const int k = s.peaks[i];
        std::complex<float> turn;
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
                turn += (shares != nullptr ? (*shares)[(size_t) c][i] : f.in[c][k]) * std::conj (f.history.previous[(size_t) c][(size_t) k]);
        s.turns[(size_t) n] = turn;
        s.turnBins[(size_t) n] = k;
    }
    const double hopOverFft = (double) f.geometry.hop / f.geometry.fftSize;
    turnOffsets (s.turns.data(), s.turnBins.data(), count, hopOverFft, s.offsets.data());
    const double binsPerOffset = f.geometry.fftSize / (twoPi * f.geometry.hop);
    // A contested peak takes the turn of its bin and the two beside it.
    if (shares == nullptr)
        for (int n = 0; n < count; ++n)
            if (std::abs (s.offsets[(size_t) n] * binsPerOffset) > contestedOffset)
            {
                s.turns[(size_t) n] = turnAround (f, s.turnBins[(size_t) n]);
                turnOffsets (&s.turns[(size_t) n], &s.turnBins[(size_t) n], 1, hopOverFft, &s.offsets[(size_t) n]);
            }
    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t) indices[(size_t) n];
        // Measured again on its own share, a partial must still lie near its bin: a share that
        // turned half a turn (a bin whose sign flipped, the DC bin's at an onset) reads two bins
        // off, on a zero of the kernel its amplitude is divided by. The first measure stands.
        if (shares != nullptr && std::abs (s.offsets[(size_t) n] * binsPerOffset) > maxPartialOffset)
            continue;
        s.measured[i] = std::norm (s.turns[(size_t) n]) > silentPower * silentPower;
        if (s.measured[i])
        {
            s.peakOffsets[i] = s.offsets[(size_t) n];
            s.frequencies[i] = (float) (s.peaks[i] + s.offsets[(size_t) n] * binsPerOffset);
        }
    }
}

void addSteadyBins (const Frame& f, FrameOnset onset, int used) noexcept
{
    auto& s = f.scratch;
    auto& remembered = f.history.binFrequencies;
    s.steadyBins.clear();
    if (! f.history.started)
    {
        std::fill (remembered.begin(), remembered.end(), -1.0f);
        return;
    }
    // Each bin's turn, now times the conjugate of before, summed over the channels: written out
    // in real and imaginary parts, so that the loops run as vector code.
    auto* turns = reinterpret_cast<float*> (s.binTurns.data());
    std::fill (turns, turns + 2 * used, 0.0f);
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
        {
            const auto* now = reinterpret_cast<const float*> (f.in[c]);
            const auto* before = reinterpret_cast<const float*> (f.history.previous[(size_t) c].data());
            for (int k = 0; k < used; ++k)
            {
                const float nr = now[2 * k], ni = now[2 * k + 1], br = before[2 * k], bi = before[2 * k + 1];
                turns[2 * k] += nr * br + ni * bi;
                turns[2 * k + 1] += ni * br - nr * bi;
            }
        }
    const double hopOverFft = (double) f.geometry.hop / f.geometry.fftSize;
    turnOffsets (s.binTurns.data(), s.everyBin.data(), used, hopOverFft, s.binOffsets.data());
    const auto binsPerOffset = (float) (f.geometry.fftSize / (twoPi * f.geometry.hop));
    const float strongest = *std::max_element (s.power.begin(), s.power.begin() + used);
    const float floor = std::max (silentPower, strongest * steadyBinFloor);
    // Whether each bin is steady, without a branch, then the steady ones listed: written as
    // candidates and kept by moving past them, as findPeaks does, since in noise each bin is a
    // coin toss that a branch would mispredict.
    markSteadyBins (s.binOffsets.data(), s.power.data(), f.history.power.data(), remembered.data(), used, binsPerOffset, floor,
                    s.steadyMask.data());
    s.steadyBins.resize ((size_t) used);
    int* written = s.steadyBins.data();
    for (int k = 1; k < used; ++k)
    {
        *written = k;
        written += s.steadyMask[(size_t) k];
    }
    s.steadyBins.resize ((size_t) (written - s.steadyBins.data()));
    if (onset.present)
        return;
    // Joined with the peaks found, both rising, into a list that keeps peaks two bins apart: a
    // steady bin beside a found peak is that peak's, and of two steady bins side by side, which
    // hold one partial, the stronger stands.
    auto& joined = s.joinedPeaks;
    joined.clear();
    const auto add = [&] (int k, bool steady)
    {
        if (! joined.empty() && k - joined.back() < 2)
        {
            if (! steady || s.power[(size_t) k] > s.power[(size_t) joined.back()])
                joined.back() = k;
            return;
        }
        joined.push_back (k);
    };
    size_t next = 0;
    for (const int k : s.foundPeaks)
    {
        for (; next < s.steadyBins.size() && s.steadyBins[next] < k; ++next)
            if (s.steadyBins[next] < k - 1)
                add (s.steadyBins[next], true);
        add (k, false);
        while (next < s.steadyBins.size() && s.steadyBins[next] <= k + 1)
            ++next;
    }
    for (; next < s.steadyBins.size(); ++next)
        add (s.steadyBins[next], true);
    std::swap (s.foundPeaks, joined);
}

void joinTrackedPartials (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    const auto& found = s.foundPeaks;
    const auto& tracked = f.history.partialBins;
    s.peaks.clear();
    // Both lists rise; the join rises too and keeps its peaks at least two bins apart.
    const auto add = [&] (int k, bool isTracked)
    {
        if (! s.peaks.empty() && k - s.peaks.back() < 2)
        {
            if (isTracked)
                s.peaks.back() = k;
            return;
        }
        s.peaks.push_back (k);
    };
    size_t t = 0;
    for (const int k : found)
    {
        for (; t < tracked.size() && tracked[t] < k; ++t)
            if (tracked[t] < used && s.power[(size_t) tracked[t]] > silentPower)
                add (tracked[t], true);
        const bool isTracked = t < tracked.size() && tracked[t] == k;
        const bool besideTracked = (t < tracked.size() && tracked[t] == k + 1) || (t > 0 && tracked[t - 1] == k - 1);
        if (isTracked)
            ++t;
        if (isTracked || ! besideTracked)
            add (k, isTracked);
    }
    for (; t < tracked.size(); ++t)
        if (tracked[t] < used && s.power[(size_t) tracked[t]] > silentPower)
            add (tracked[t], true);
}

void findPartials (const Frame& f, FrameOnset onset, std::vector<int>& partials) noexcept
{
    auto& s = f.scratch;
    partials.clear();
    if (! f.history.started)
        return;
    for (size_t i = 0; i < s.peaks.size(); ++i)
    {
        const double frequency = s.frequencies[i];
        const float now = s.power[(size_t) s.peaks[i]], before = f.history.power[(size_t) s.peaks[i]];
        const bool crowded = (i > 0 && s.peaks[i] - s.peaks[i - 1] <= crowdedPeaks)
                             || (i + 1 < s.peaks.size() && s.peaks[i + 1] - s.peaks[i] <= crowdedPeaks);
        const float allowedChange = crowded ? crowdedPowerChange : steadyPowerChange;
        const bool steady = now < allowedChange * before && before < allowedChange * now;
        const bool shapeAgrees = crowded || std::abs (frequency - s.shapeFrequencies[i]) <= maxShapeDisagreement;
        // The DC bin's value is real in every frame, so its turn holds no frequency.
        const bool aboveDc = s.peaks[i] > 0;
        if (aboveDc && s.measured[i] && steady && shapeAgrees && ! holdsOnset (f, onset, s.peaks[i]) && std::abs (frequency - s.peaks[i]) <= maxPartialOffset)
            partials.push_back ((int) i);
    }
}

void separatePartials (const Frame& f, const std::vector<int>& partials, int passes) noexcept
{
    auto& s = f.scratch;
    const auto count = partials.size();
    for (int c = 0; c < f.channels; ++c)
        if (f.live (c))
            for (size_t n = 0; n < count; ++n)
                s.shares[(size_t) c][(size_t) partials[n]] = f.in[c][s.peaks[(size_t) partials[n]]];
    for (int pass = 0; pass < passes; ++pass)
        for (size_t n = 0; n < count; ++n)
        {
            const auto i = (size_t) partials[n];
            const int k = s.peaks[i];
            for (int c = 0; c < f.channels; ++c)
            {
                if (! f.live (c))
                    continue;
                std::complex<float> others;
                for (size_t m = n; m-- > 0 && k - s.peaks[(size_t) partials[m]] < maxKernelReach;)
                    others += partialInBin (s, c, (size_t) partials[m], k);
                for (size_t m = n + 1; m < count && s.peaks[(size_t) partials[m]] - k < maxKernelReach; ++m)
                    others += partialInBin (s, c, (size_t) partials[m], k);
                s.shares[(size_t) c][i] = f.in[c][k] - others;
            }
        }
}

void chooseReaches (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    double energy = 1.0e-30;
    for (int k = 0; k < used; ++k)
        energy += s.power[(size_t) k];
    for (const int i : s.partials)
    {
        const float own = windowKernel (s.frequencies[(size_t) i] - s.peaks[(size_t) i]);
        double peakPower = 0.0;
        for (int c = 0; c < f.channels; ++c)
            if (f.live (c))
                peakPower += std::norm (s.shares[(size_t) c][(size_t) i] / own);
        const double reach = std::pow (0.04 * 1.5 * peakPower / (tailShare * energy), 0.2);
        s.reach[(size_t) i] = (float) std::clamp (reach, (double) minKernelReach, (double) maxKernelReach - 1.0);
    }
}

void takeOutPartials (const Frame& f, int used) noexcept
{
    auto& s = f.scratch;
    for (int c = 0; c < f.channels; ++c)
    {
        if (! f.live (c))
            continue;
        auto& residual = s.residual[(size_t) c];
        std::copy (f.in[c], f.in[c] + used, residual.begin());
        for (const int i : s.partials)
        {
            const float frequency = s.frequencies[(size_t) i];
            const float reach = s.reach[(size_t) i];
            const auto amplitude = s.shares[(size_t) c][(size_t) i] / windowKernel (frequency - s.peaks[(size_t) i]);
            const int from = std::max (0, (int) std::ceil (frequency - reach));
            const int to = std::min (used - 1, (int) std::floor (frequency + reach));
            for (int k = from; k <= to; ++k)
                residual[(size_t) k] -= amplitude * windowKernel (frequency - k);
            // A low partial's mirror image below 0 Hz reaches up into the first bins too.
            for (int k = 0; k <= std::min (to, (int) std::floor (reach - frequency)); ++k)
                residual[(size_t) k] -= std::conj (amplitude) * windowKernel (frequency + k);
        }
    }
}

void placePartials (const Frame& f) noexcept
{
    auto& s = f.scratch;
    const auto& g = f.geometry;
    // A partial's kernel holds 1.5 times the power of its peak.
    constexpr float kernelPower = 1.5f;
    double partialPower = 0.0;
    for (const int i : s.partials)
    {
        const double frequency = g.factor * s.frequencies[(size_t) i];
        const float reach = s.reach[(size_t) i];
        const int from = std::max (0, (int) std::ceil (frequency - reach));
        const int to = std::min (g.outputBins - 1, (int) std::floor (frequency + reach));
        const float own = windowKernel (s.frequencies[(size_t) i] - s.peaks[(size_t) i]);
        for (int c = 0; c < f.channels; ++c)
        {
            if (! f.live (c))
                continue;
            const auto amplitude = s.shares[(size_t) c][(size_t) i] * s.rotations[(size_t) i] / own;
            partialPower += kernelPower * std::norm (amplitude);
            for (int k = from; k <= to; ++k)
                f.out[c][k] += amplitude * windowKernel (k - frequency);
            for (int k = 0; k <= std::min (to, (int) std::floor (reach - frequency)); ++k)
                f.out[c][k] += std::conj (amplitude) * windowKernel (k + frequency);
        }
    }
    double power = 0.0;
    for (int k = 0; k < g.inputBins && k < (int) s.power.size(); ++k)
        power += s.power[(size_t) k];
    s.partialShare = power > 0.0 ? (float) std::min (1.0, partialPower / power) : 0.0f;
}
} // namespace spectral
