#pragma once

#include <cstdint>

// What the MOD section asks for, read once per block.
struct ModulationSettings
{
    double rateHz = 0.8;      // cycles a second (a synced note value turned into Hz)
    float depthCents = 0.0f;  // the pitch swing's peak
    int shape = 0;            // 0 sine, 1 triangle, 2 smooth random
    float phaseDegrees = 90.0f;  // the right side behind the left
    float drift = 0.0f;       // 0: only the first repeat's read swings; 1: every repeat's does
};

enum ModulationShape
{
    sineShape,
    triangleShape,
    randomShape
};

// One cycle a "modDivision" note value (4/1, 2/1, 1/1, 1/2, 1/4, 1/8, 1/16) at `bpm`, in Hz.
double syncedModulationRate (int divisionIndex, double bpm) noexcept;

// The swing is limited to what the delay memory has room for beyond the longest delay.
constexpr double maxSwingMs = 10.0;

// The delay swing's peak, in ms, that gives `depthCents` of pitch swing at `rateHz` for a shape:
// the pitch moves with the read position's speed, so a slower swing must go further for the same
// pitch (up to maxSwingMs, beyond which the depth is what that swing gives).
double swingMs (float depthCents, double rateHz, int shape) noexcept;

// The widest swing repeat `index` (0 the first) can have: its own read's and, with drift, each
// earlier repeat's swing passed down the chain to it.
double repeatSwingMs (const ModulationSettings& settings, int index) noexcept;

// The MOD section's swing of the read position, one value a sample for each side. Every change
// glides: depth, rate and the stereo phase over about 50 ms (longer where a wide swing would
// otherwise bend the pitch), a change of shape as a cross-fade, so nothing clicks at any block
// size. The phase runs on through rate changes.
class DelayModulation
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Whether the swing is anything but zero now or after this chunk.
    bool moving (const ModulationSettings& target) const noexcept;
    // Whether both sides swing exactly alike (no phase between them, nor one still gliding away).
    bool sidesAlike() const noexcept { return phaseOffset == 0.0; }
    // Offsets in samples (positive: further back) for the left and right lines.
    void render (const ModulationSettings& target, double* left, double* right, int length) noexcept;

private:
    double wave (int shape, double cycles) const noexcept;
    double randomAt (double cycles) const noexcept;
    void advanceRandom() noexcept;

    double sampleRate = 48000.0;
    double glide = 0.0;
    double phase = 0.0;  // cycles, 0 to 1
    double amplitude = 0.0;  // samples
    double phaseOffset = 0.25;  // cycles
    int shape = sineShape, previousShape = sineShape;
    double shapeFade = 1.0;  // 1: the current shape alone
    double lastSpeed = 0.0;  // the read's greatest speed change the last depth asked for
    double rateNow = 0.0;    // Hz, gliding to the rate asked for
    // Smooth random: one value a cycle, the current cycle's first at [1].
    double randomValues[4] {};
    uint32_t randomState = 0x9e3779b9u;
};
