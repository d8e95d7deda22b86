#include "DelayModulation.h"

#include "TapeModulation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double twoPi = 6.283185307179586476925;
constexpr double glideSeconds = 0.05;

// How fast each shape's value moves at its steepest, per cycle of amplitude one: the pitch
// swing is that speed times the amplitude and the rate.
double steepest (int shape) noexcept
{
    switch (shape)
    {
        case triangleShape: return 4.0;
        case randomShape:   return 0.5 * twoPi;  // cosine steps between values two apart at most
        case sineShape:
        default:            return twoPi;
    }
}
} // namespace

double syncedModulationRate (int divisionIndex, double bpm) noexcept
{
    constexpr double beatsPerCycle[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25 };
    const int index = std::clamp (divisionIndex, 0, (int) std::size (beatsPerCycle) - 1);
    return std::max (bpm, 1.0) / 60.0 / beatsPerCycle[index];
}

double swingMs (float depthCents, double rateHz, int shape) noexcept
{
    if (! (depthCents > 0.0f) || ! (rateHz > 0.0))
        return 0.0;
    const double speed = std::exp2 (depthCents / 1200.0) - 1.0;
    return std::min (maxSwingMs, 1000.0 * speed / (steepest (shape) * rateHz));
}

double repeatSwingMs (const ModulationSettings& settings, int index) noexcept
{
    return swingMs (settings.depthCents, settings.rateHz, settings.shape) * (1.0 + settings.drift * std::max (index, 0));
}

void DelayModulation::prepare (double rate) noexcept
{
    sampleRate = rate;
    glide = 1.0 - std::exp (-1.0 / (glideSeconds * rate));
    reset();
}

void DelayModulation::reset() noexcept
{
    phase = 0.0;
    amplitude = 0.0;
    phaseOffset = 0.25;
    shapeFade = 1.0;
    lastSpeed = 0.0;
    rateNow = 0.0;
    randomState = 0x9e3779b9u;
    for (auto& v : randomValues)
        advanceRandom();
}

bool DelayModulation::moving (const ModulationSettings& target) const noexcept
{
    return amplitude > 1.0e-9 || target.depthCents > 0.0f;
}

void DelayModulation::advanceRandom() noexcept
{
    randomValues[0] = randomValues[1];
    randomValues[1] = randomValues[2];
    randomValues[2] = randomValues[3];
    randomState = xorshift32 (randomState);
    randomValues[3] = 2.0 * (randomState * (1.0 / 4294967296.0)) - 1.0;
}

// Between one cycle's value and the next along a half cosine: smooth, and never past either.
double DelayModulation::randomAt (double cycles) const noexcept
{
    const int whole = (int) std::floor (cycles);  // 0 or 1: this cycle or the next
    const double fraction = cycles - whole;
    const double from = randomValues[1 + whole], to = randomValues[2 + whole];
    return from + (to - from) * 0.5 * (1.0 - std::cos (0.5 * twoPi * fraction));
}

double DelayModulation::wave (int which, double cycles) const noexcept
{
    switch (which)
    {
        case triangleShape:
        {
            const double t = cycles + 0.25;
            return 1.0 - 4.0 * std::abs (t - std::floor (t) - 0.5);
        }
        case randomShape: return randomAt (cycles);
        case sineShape:
        default:          return std::sin (twoPi * cycles);
    }
}

void DelayModulation::render (const ModulationSettings& target, double* left, double* right, int length) noexcept
{
    const int targetShape = std::clamp (target.shape, 0, 2);
    if (targetShape != shape)
    {
        previousShape = shape;
        shape = targetShape;
        shapeFade = 0.0;
    }
    const double rate = std::clamp (target.rateHz, 0.001, 0.25 * sampleRate);
    const double targetAmplitude = swingMs (target.depthCents, rate, shape) * 0.001 * sampleRate;
    const double targetOffset = std::clamp ((double) target.phaseDegrees, 0.0, 180.0) / 360.0;
    // A glide moves the read too: the swing's size, the phase between the sides and the shape
    // change no faster than keeps that move within the pitch swing asked for (the larger of the
    // old and the new depth), so a change never bends the pitch further than the swing does.
    const double speed = std::max (std::exp2 (target.depthCents / 1200.0) - 1.0, lastSpeed);
    lastSpeed = std::exp2 (target.depthCents / 1200.0) - 1.0;
    const double steepness = steepest (shape);

    for (int m = 0; m < length; ++m)
    {
        amplitude += std::clamp ((targetAmplitude - amplitude) * glide, -speed, speed);
        // A faster swing waits for its size to come down: until then the rate is held where the
        // swing moves the pitch no more than the depth.
        rateNow += (rate - rateNow) * glide;
        const double step = std::min (rateNow, speed * sampleRate / (steepness * amplitude + 1.0e-12)) / sampleRate;
        const double fastestOffset = 0.5 * step;
        phaseOffset += std::clamp ((targetOffset - phaseOffset) * glide, -fastestOffset, fastestOffset);
        if (std::abs (targetOffset - phaseOffset) < 1.0e-9)
            phaseOffset = targetOffset;  // so that sides set alike swing exactly alike
        shapeFade = std::min (1.0, shapeFade + std::min (glide, speed / (2.0 * amplitude + 1.0e-9)));
        phase += step;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            advanceRandom();
        }
        const double behind = phase + phaseOffset;  // the right side's place, up to half a cycle on
        const auto value = [&] (double cycles) {
            const double now = wave (shape, cycles);
            return shapeFade < 1.0 ? now * shapeFade + wave (previousShape, cycles) * (1.0 - shapeFade) : now;
        };
        left[m] = amplitude * value (phase);
        right[m] = amplitude * value (behind);
    }
}
