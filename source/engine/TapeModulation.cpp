/*
 * Produces the Tape mode's read offsets and level gains sample by sample from two phase-locked
 * sines and filtered noise. render() does the work and next() is a render of one step. Phase,
 * phasors, integrator and noise state carry over between calls, so consecutive blocks join up.
 * measureNormaliser() sets the noise scale from a separate run of the same generator and leaves
 * that running state alone.
 */
#include "TapeModulation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925;

// Maps a 32-bit state to [-0.5, 0.5) and runs it through the profile's three sections in series.
// The seed must not be zero, since xorshift would stay at zero.
inline float noiseSample (uint32_t& state, std::array<BiquadState<float>, 3>& memory, const CharacterProfile& profile) noexcept
{
    state = xorshift32 (state);
    float s = (float) (state * (1.0 / 4294967296.0) - 0.5);
    for (size_t i = 0; i < memory.size(); ++i)
        s = processBiquad (profile.noiseSections[i], memory[i], s);
    return s;
}
} // namespace

void TapeModulation::reset()
{
    phase = 0.0;
    // A full count forces a resync on the first sample, which also computes the rotation steps.
    // The measured normaliser survives a reset.
    samplesSinceResync = resyncInterval;
    integrator = 0.0;
    noiseState = engineSeed;
    noiseMemory = {};
}

void TapeModulation::measureNormaliser (const CharacterProfile& tape, double sampleRate)
{
    uint32_t state = measurementSeed;
    std::array<BiquadState<float>, 3> memory {};
    // Four seconds are generated and the first is left out of the sum, so the filters' start-up
    // does not colour the RMS.
    const int total = (int) (4.0 * sampleRate);
    const int settle = total / 4;

    double sumSquares = 0.0;
    int counted = 0;
    for (int i = 0; i < total; ++i)
    {
        const float s = noiseSample (state, memory, tape);
        if (i > settle)
        {
            sumSquares += (double) s * s;
            ++counted;
        }
    }

    const double rms = counted > 0 ? std::sqrt (sumSquares / counted) : 0.0;
    normaliser = rms > 0.0 ? (float) (1.0 / rms) : 1.0f;
}

void TapeModulation::resyncOscillators (const CharacterProfile& p, double sampleRate) noexcept
{
    const double step = twoPi * p.modRate / sampleRate;
    stepRe = std::cos (step);
    stepIm = std::sin (step);
    doubleStepRe = std::cos (2.0 * step);
    doubleStepIm = std::sin (2.0 * step);
    firstRe = std::cos (phase);
    firstIm = std::sin (phase);
    // The second sine runs at twice the rate. When phase wraps by one turn this angle drops by two
    // whole turns, so the wrap is not heard.
    secondRe = std::cos (2.0 * phase + p.modSecondPhase);
    secondIm = std::sin (2.0 * phase + p.modSecondPhase);
    samplesSinceResync = 0;
}

TapeModulation::Step TapeModulation::next (const CharacterProfile& p, double sampleRate) noexcept
{
    Step step;
    render (p, sampleRate, &step.delayOffset, &step.gain, 1);
    return step;
}

void TapeModulation::render (const CharacterProfile& p, double sampleRate, double* offsets, float* gains, int length) noexcept
{
    // Without a rate the noise is off too: offsets are 0, gains 1, and the running state stands
    // still.
    if (p.modRate <= 0.0)
    {
        std::fill (offsets, offsets + length, 0.0);
        std::fill (gains, gains + length, 1.0f);
        return;
    }

    // The running state lives in locals for the loop, so the recurrences stay in registers.
    const double phaseStep = twoPi * p.modRate / sampleRate;
    // Drains the integral with a time constant of about one second, which stops a lasting
    // deviation from pushing the offset away without limit.
    const double leak = 1.0 - 1.0 / sampleRate;
    const double noiseScale = (double) normaliser * p.modNoise;
    auto memory = noiseMemory;
    uint32_t state = noiseState;
    double integral = integrator;

    for (int m = 0; m < length; ++m)
    {
        phase += phaseStep;
        if (phase > twoPi)
            phase -= twoPi;

        if (++samplesSinceResync >= resyncInterval)
            resyncOscillators (p, sampleRate);
        else
        {
            // One complex multiplication turns each phasor by its step. The new real part waits in
            // a local because the imaginary part still needs the old one.
            const double re1 = firstRe * stepRe - firstIm * stepIm;
            firstIm = firstRe * stepIm + firstIm * stepRe;
            firstRe = re1;
            const double re2 = secondRe * doubleStepRe - secondIm * doubleStepIm;
            secondIm = secondRe * doubleStepIm + secondIm * doubleStepRe;
            secondRe = re2;
        }

        const float noise = noiseSample (state, memory, p);
        const double speedDeviation = p.modSecond * secondIm + p.modSine * firstIm + noiseScale * noise;  // percent
        // A steady deviation of 1 percent moves the offset by -0.01 samples per sample; at 48 kHz
        // the leak halts it near -480.
        integral = leak * integral - speedDeviation / 100.0;
        offsets[m] = integral;
        gains[m] = (float) (1.0 - speedDeviation * p.modLevel);
    }

    noiseMemory = memory;
    noiseState = state;
    integrator = integral;
}
